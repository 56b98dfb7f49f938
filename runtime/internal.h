/* What the runtime's parts tell each other; not for the program. */
#ifndef RT_INTERNAL_H
#define RT_INTERNAL_H

namespace rt {

void init_stdout();
bool lost_output();
void init_heap();
void init_delay();

} // namespace rt

#endif
