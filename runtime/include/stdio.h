#ifndef STDIO_H
#define STDIO_H

#include "../rt.h"

using rt::printf;

#endif
