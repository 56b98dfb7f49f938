#ifndef DOS_H
#define DOS_H

#include "../rt.h"

using rt::delay;

#endif
