/*
 * Renewing the document advances its generation, from 0 to 1 at start-up, and always succeeds.
 */
#include "ui/NalvoDoc.h"

bool CNalvoDoc::OnNewDocument() {
    ++m_generation;
    return true;
}
