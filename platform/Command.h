#pragma once

#include <span>

// One row of a command map: a command id to a member handler.
template <class Target>
struct CommandEntry {
    int id;
    void (Target::*handler)();
};

// Runs the handler that `map` gives for command `id`; false when it has none.
template <class Target>
bool DispatchCommand(Target& target, std::span<const CommandEntry<Target>> map, int id) {
    for (const CommandEntry<Target>& entry : map) {
        if (entry.id == id) {
            (target.*entry.handler)();
            return true;
        }
    }
    return false;
}
