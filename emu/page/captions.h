/* What the page calls each of the verifier's figures. */
#ifndef PAGE_CAPTIONS_H
#define PAGE_CAPTIONS_H

#include <string>

namespace page {

/* The figure's caption in words; a key it does not know, with spaces. */
std::string figure_caption(const std::string &key);

} // namespace page

#endif
