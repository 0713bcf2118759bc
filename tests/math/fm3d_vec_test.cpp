#include <gtest/gtest.h>

#include "math/fm3d.h"

TEST(Fm3dVec, HotMembers) {
  _FM3DVEC3_F32 a{1, 0, 0}, b{0, 1, 0}, r;
  FM3DVec3Cross_f32(&r, &a, &b);
  EXPECT_EQ(r.z, 1.0f);
  FM3DVec3Cross_f32(&r, &b, &a);
  EXPECT_EQ(r.z, -1.0f);
  _FM3DVEC3_F32 z{0, 0, 0};
  FM3DVec3Normalize_f32(&z, &z);
  EXPECT_EQ(z.x, 0.0f);
  _FM3DVEC3_F32 v{3, 0, 4};
  FM3DVec3Normalize_f32(&v, &v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  FM3DVec3Add_f32(&v, &a, &b);
  EXPECT_EQ(v.x + v.y, 2.0f);
  EXPECT_EQ(FM3D_Version(), 140112220512LL);
  _FM3DMATRIX3X3_F32 m{1, 0, 0, 0, 1, 0, 5, 7, 1};
  _FM3DVEC2_F32 p{1, 1};
  FM3DVec2TransformCoord3x3_f32(&p, &p, &m);
  EXPECT_EQ(p.x, 6.0f);
  EXPECT_EQ(p.y, 8.0f);
}
