// Internal to the library's .cpp files: turns a function list into the
// exported definitions. A .cpp defines FM3D_LIST as the list file and
// includes fm3d_emit_defs.inc, which defines every FM3D_FN entry (its s_ name
// is a linker alias of the same code) and forces an out-of-line copy of every
// inline FM3D_FNI entry, so both names of both precisions exist as symbols.
#pragma once

#include "math/fm3d.h"

#define FM3D_STR2_(x) #x
#define FM3D_STR_(x) FM3D_STR2_(x)
#define FM3D_FNPTR_(f) reinterpret_cast<void (*)()>(&f)
