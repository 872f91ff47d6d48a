#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// Request counts by endpoint and status, and a latency histogram by endpoint, kept in fixed
// tables of atomic counters (no lock on the request path), written in the Prometheus text
// format.
class Metrics {
public:
    // The endpoints counted apart; any other label counts as "other".
    static constexpr std::array<std::string_view, 16> kLabels = {
        "cities",  "stops",   "find",   "routes",    "route",  "serving", "trip",     "plan",
        "healthz", "metrics", "static", "not_found", "method", "body",    "overload", "other"};
    // The statuses counted apart; any other counts as "other".
    static constexpr std::array<int, 11> kStatuses = {200, 400, 404, 405, 413, 414,
                                                      431, 500, 503, 301, 0};
    // Upper bounds of the latency buckets, in microseconds (+Inf follows).
    static constexpr std::array<std::uint64_t, 14> kBucketsMicros = {
        50, 100, 250, 500, 1000, 2500, 5000, 10000, 20000, 50000, 100000, 250000, 1000000, 5000000};

    void Record(std::string_view label, int status, std::chrono::microseconds elapsed);

    // Gauges the caller adds at the end: name, help, value.
    struct Gauge {
        std::string name;
        std::string help;
        double value = 0;
        bool counter = false;
    };
    std::string Render(const std::vector<Gauge>& gauges) const;

private:
    static std::size_t LabelIndex(std::string_view label);
    static std::size_t StatusIndex(int status);

    struct PerLabel {
        std::array<std::atomic<std::uint64_t>, kStatuses.size()> byStatus{};
        std::array<std::atomic<std::uint64_t>, kBucketsMicros.size() + 1> buckets{};
        std::atomic<std::uint64_t> sumMicros{0};
        std::atomic<std::uint64_t> count{0};
    };
    std::array<PerLabel, kLabels.size()> m_labels;
};

} // namespace server
