// Out-of-line definitions of the scalar and vector functions, and FM3D_Version.
#include "math/fm3d_emit.h"

extern "C" int64_t FM3D_Version(void) noexcept { return 140112220512LL; }

#define FM3D_LIST "math/fm3d_list_vec.inc"
#include "math/fm3d_emit_defs.inc"
#undef FM3D_LIST
