// Out-of-line definitions of the matrix functions and vector transforms.
#include "math/fm3d_emit.h"

#define FM3D_LIST "math/fm3d_list_matrix.inc"
#include "math/fm3d_emit_defs.inc"
#undef FM3D_LIST
