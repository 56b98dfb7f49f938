/* What the page calls each of the verifier's figures. */
#ifndef PAGE_CAPTIONS_H
#define PAGE_CAPTIONS_H

#include <string>

#include "case_result.h"

namespace page {

/* The figure's caption in words. */
const char *figure_caption(verify::Fig fig);
/* The caption of the record's figure key; a key of no figure, with spaces. */
std::string figure_caption(const std::string &key);

} // namespace page

#endif
