#ifndef STDLIB_H
#define STDLIB_H

#include "../rt.h"

using rt::calloc;
using rt::free;
using rt::itoa;
using rt::size_t;

#endif
