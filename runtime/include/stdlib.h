#ifndef STDLIB_H
#define STDLIB_H

#include "../rt.h"

using rt::size_t;
using rt::calloc;
using rt::free;
using rt::itoa;

#endif
