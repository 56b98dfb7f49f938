/* SVG elements as text: a name, its attributes (escaped), what is inside. */
#ifndef PAGE_SVG_H
#define PAGE_SVG_H

#include <initializer_list>
#include <string>
#include <utility>

namespace page {

using Attrs = std::initializer_list<std::pair<const char *, std::string>>;

/* <name a="v" ...>inner</name>, or <name .../> when inner is empty;
 * inner is markup already, the attributes' values are escaped here. */
std::string el(const char *name, Attrs attrs, const std::string &inner = "");

/* A number for an attribute: one decimal. */
std::string at(double v);

/* A <title> (a tooltip) with text escaped. */
std::string tip(const std::string &text);

} // namespace page

#endif
