#pragma once

// The document of the single-document shell. It stores nothing and is never modified; New only
// renews it.
class CNalvoDoc {
public:
    CNalvoDoc() = default;
    virtual ~CNalvoDoc() = default;
    CNalvoDoc(const CNalvoDoc&) = delete;
    CNalvoDoc& operator=(const CNalvoDoc&) = delete;

    virtual bool OnNewDocument();
    bool IsModified() const { return false; }
    // How many times the document was made new (a caller tells a renewed document by it).
    int Generation() const { return m_generation; }

private:
    int m_generation = 0;
};
