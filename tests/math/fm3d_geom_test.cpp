// Geometry queries: rays, lines, containment, rectangles, boxes, planes,
// triangles and spheres, with their degenerate cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "math/fm3d.h"
#include "tests/math/fm3d_test_util.h"

namespace {

using V2 = _FM3DVEC2_F64;
using V3 = _FM3DVEC3_F64;

// A guard double sits right after the ray, and it must still read 42 after the call. The ray
// starts filled with 9s so the test can see every field being overwritten.
TEST(Fm3dGeom, RaySetupAndDepth) {
  struct {
    _FM3DRAY2_F64 ray;
    double guard;
  } r{{{9, 9}, {9, 9}}, 42};
  const V2 eye{0, 0}, target{3, 4};
  // The direction is target - eye normalised: (3, 4) has length 5, which gives (0.6, 0.8).
  EXPECT_EQ(FM3DRay2EyeTarget_f64(&r.ray, &eye, &target), &r.ray);
  EXPECT_EQ(r.ray.origin.x, 0);
  EXPECT_EQ(r.ray.origin.y, 0);
  EXPECT_DOUBLE_EQ(r.ray.dir.x, 0.6);
  EXPECT_DOUBLE_EQ(r.ray.dir.y, 0.8);
  EXPECT_EQ(r.guard, 42);
  // The eye may be the ray's own origin.
  _FM3DRAY3_F32 r3{{1, 1, 1}, {0, 0, 0}};
  const _FM3DVEC3_F32 t3{1, 1, 3};
  // The eye is r3's own origin. The origin must stay (1, 1, 1), and (1, 1, 3) - (1, 1, 1) = (0, 0,
  // 2) normalises to (0, 0, 1).
  FM3DRay3EyeTarget_f32(&r3, &r3.origin, &t3);
  EXPECT_EQ(r3.origin.x, 1);
  EXPECT_FLOAT_EQ(r3.dir.z, 1);

  _FM3DRAY3_F64 ray;
  FM3DRay3SetVal_f64(&ray, 1, 2, 3, 0, 0, 2);
  V3 pos;
  // When the last argument is 1, depth 5 goes along the unit direction: z = 3 + 5 = 8. When it is
  // 0, depth 5 goes along the raw (0, 0, 2): z = 3 + 10 = 13.
  FM3DRay3GetPosOfDepth_f64(&pos, &ray, 5, 1);
  EXPECT_EQ(Bits(pos), Bits(V3{1, 2, 8}));
  FM3DRay3GetPosOfDepth_f64(&pos, &ray, 5, 0);
  EXPECT_EQ(pos.z, 13);
  V2 p2;
  const V2 o{1, 1}, d{3, 4};
  // (3, 4) normalises to (0.6, 0.8), and (1, 1) + 10 * (0.6, 0.8) = (7, 9).
  FM3DRay2GetPosOfDepthPD_f64(&p2, &o, &d, 10, 1);
  EXPECT_DOUBLE_EQ(p2.x, 7);
  EXPECT_DOUBLE_EQ(p2.y, 9);
  _FM3DRAY4_F32 r4;
  // SetVal takes the four origin components first, then the four direction components.
  FM3DRay4SetVal_f32(&r4, 1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(r4.origin.w, 4);
  EXPECT_EQ(r4.dir.w, 8);
  _FM3DRAY2_F64 r2;
  FM3DRay2SetVal_f64(&r2, 1, 2, 3, 4);
  // With no normalising, (1, 2) + 2 * (3, 4) = (7, 10).
  FM3DRay2GetPosOfDepth_f64(&p2, &r2, 2, 0);
  EXPECT_EQ(Bits(p2), Bits(V2{7, 10}));
}

TEST(Fm3dGeom, LineSolveWithGuardedDivisor) {
  const V2 p{1, 2}, q{3, 6}, d{2, 4}, zero{0, 0};
  // The two points coincide, so the rise is 0. The expected y of 2 is p's own y, with no infinity
  // or NaN.
  EXPECT_EQ(FM3DLine2_Get_Y_By_X_PP_f64(&p, &p, 5), 2);  // coincident points stay finite
  // The line through p and q has slope 2. So x = 2 gives 2 + 2 * 1 = 4, and y = 4 gives 1 + 2 / 2
  // = 2. Passing d = q - p as a direction gives the same answers.
  EXPECT_EQ(FM3DLine2_Get_Y_By_X_PP_f64(&p, &q, 2), 4);
  EXPECT_EQ(FM3DLine2_Get_X_By_Y_PP_f64(&p, &q, 4), 2);
  EXPECT_EQ(FM3DLine2_Get_Y_By_X_PD_f64(&p, &d, 2), 4);
  EXPECT_EQ(FM3DLine2_Get_X_By_Y_PD_f64(&p, &d, 4), 2);
  EXPECT_TRUE(std::isfinite(FM3DLine2_Get_X_By_Y_PD_f64(&p, &zero, 4)));
  V3 out;
  const V3 a{0, 0, 0}, b{2, 4, 6};
  // From a to b = (2, 4, 6), fixing x = 1, z = 3, or y = 2 (with b used as a direction) all land
  // on the same point (1, 2, 3).
  FM3DLine3_Get_XYZ_By_X_PP_f64(&out, &a, &b, 1);
  EXPECT_EQ(Bits(out), Bits(V3{1, 2, 3}));
  FM3DLine3_Get_XYZ_By_Z_PP_f64(&out, &a, &b, 3);
  EXPECT_EQ(Bits(out), Bits(V3{1, 2, 3}));
  FM3DLine3_Get_XYZ_By_Y_PD_f64(&out, &a, &b, 2);
  EXPECT_EQ(Bits(out), Bits(V3{1, 2, 3}));
  FM3DLine3_Get_XYZ_By_X_PP_f64(&out, &a, &a, 1);  // degenerate: finite
  EXPECT_TRUE(std::isfinite(out.x));
  // The guard replaces tiny divisors only: a NaN divisor stays NaN.
  const double nan = std::nan("");
  const V2 nanD{nan, 1}, nanP1{nan, 6}, nanDy{1, nan};
  // A NaN in the direction's x, or in the second point's x, reaches the result: y comes out NaN
  // rather than being replaced by the guard.
  EXPECT_TRUE(std::isnan(FM3DLine2_Get_Y_By_X_PD_f64(&p, &nanD, 2)));
  EXPECT_TRUE(std::isnan(FM3DLine2_Get_Y_By_X_PP_f64(&p, &nanP1, 2)));
  EXPECT_TRUE(std::isnan(FM3DLine2_Get_X_By_Y_PD_f64(&p, &nanDy, 4)));
  const V3 nanD3{nan, 1, 1};
  FM3DLine3_Get_XYZ_By_X_PD_f64(&out, &a, &nanD3, 1);
  EXPECT_TRUE(std::isnan(out.y));
  const _FM3DVEC2_F32 fp{1, 2}, fd{std::nanf(""), 1};
  EXPECT_TRUE(std::isnan(FM3DLine2_Get_Y_By_X_PD_f32(&fp, &fd, 2)));
  const V3 pp{1, 2, 5}, onPlane{0, 0, 1}, n{0, 0, 1}, nanAlong{nan, 0, 0};
  // A NaN direction component also makes the plane depth NaN, here with no output point.
  EXPECT_TRUE(std::isnan(FM3DRay3IntersectPlaneDepth_f64(nullptr, &pp, &nanAlong, &onPlane, &n, 0)));
}

TEST(Fm3dGeom, LineIntersection) {
  // out and t start at sentinel values, so the test can check whether a miss writes them.
  V2 out{7, 7};
  double t = 99;
  const V2 p1{0, 0}, d1{1, 0}, p2{2, 5}, d2{0, -1}, par{2, 0};
  // The line y = 0 and the line x = 2 meet at (2, 0). t = 5 is the parameter on the second line:
  // (2, 5) + 5 * (0, -1).
  EXPECT_EQ(FM3DLine2IntersectionPD_f64(&out, &t, &p1, &d1, &p2, &d2, 0), &out);
  EXPECT_EQ(Bits(out), Bits(V2{2, 0}));
  EXPECT_EQ(t, 5);
  // (1, 0) and (2, 0) are parallel, so the call returns nullptr. With direction (0, -10) and the
  // last argument 1, t is still 5, because it becomes a distance along the normalised direction.
  EXPECT_EQ(FM3DLine2IntersectionPD_f64(&out, &t, &p1, &d1, &p2, &par, 1), nullptr);
  const V2 d2long{0, -10};
  EXPECT_EQ(FM3DLine2IntersectionPD_f64(&out, &t, &p1, &d1, &p2, &d2long, 1), &out);
  EXPECT_DOUBLE_EQ(t, 5);  // a distance when normalised
  V2 keep{7, 7};
  double tk = 99;
  // On a parallel miss, neither out nor t is written.
  EXPECT_EQ(FM3DLine2IntersectionPD_f64(&keep, &tk, &p1, &d1, &p2, &par, 0), nullptr);
  EXPECT_EQ(Bits(keep), Bits(V2{7, 7}));
  EXPECT_EQ(tk, 99);
  const V2 a1{0, 0}, b1{4, 4}, a2{0, 4}, b2{4, 0};
  // The square's diagonals cross at (2, 2). Passing nullptr for the parameter output is accepted.
  EXPECT_EQ(FM3DLine2IntersectionPP_f64(&out, nullptr, &a1, &b1, &a2, &b2, 0), &out);
  EXPECT_EQ(Bits(out), Bits(V2{2, 2}));
}

TEST(Fm3dGeom, SegmentsTable) {
  struct Case {
    V2 a1, b1, a2, b2;
    uint8_t hit;
    V2 at;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, {1, 1}},
      {{0, 0}, {1, 0}, {2, 0}, {3, 0}, 0, {}},
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 1, {1, 0}},
      {{0, 0}, {2, 0}, {3, 0}, {1, 0}, 1, {1, 0}},  // collinear, second end counts
      {{0, 0}, {2, 0}, {0, 1}, {2, 1}, 0, {}},      // parallel apart
      {{0, 0}, {2, 2}, {0, 2}, {0.5, 1.6}, 0, {}},  // second segment stops short
      {{0, 0}, {1, 1}, {3, 0}, {2, 2}, 0, {}},      // lines cross beyond the first
  };
  // Each case checks the hit flag and, on a hit, the crossing point. In the collinear overlap
  // cases the expected point is (1, 0), the second segment's end that lies inside the first
  // segment. A null output must give the same flag.
  for (const auto& c : cases) {
    V2 out{-9, -9};
    EXPECT_EQ(FM3DLine2SegmentsIsIntersecting_f64(&out, &c.a1, &c.b1, &c.a2, &c.b2), c.hit);
    if (c.hit) {
      EXPECT_DOUBLE_EQ(out.x, c.at.x);
      EXPECT_DOUBLE_EQ(out.y, c.at.y);
    }
    EXPECT_EQ(FM3DLine2SegmentsIsIntersecting_f64(nullptr, &c.a1, &c.b1, &c.a2, &c.b2), c.hit);
  }
}

TEST(Fm3dGeom, TriangleAndNGonContainment) {
  const V2 a{0, 0}, b{4, 0}, c{0, 4};
  const V2 in[] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {2, 2}, {1, 1}};
  const V2 out[] = {{-0.1, 1}, {3, 3}, {1, -0.1}, {5, 0}};
  // The points in "in" include the vertices and points on the edges, so the boundary counts as
  // inside. The points in "out" sit just past each edge, or on an edge's extension, as (5, 0)
  // does.
  for (const auto& p : in) EXPECT_EQ(FM3DVec2IsInTriangle_f64(&p, &a, &b, &c), 1) << p.x << "," << p.y;
  for (const auto& p : out) EXPECT_EQ(FM3DVec2IsInTriangle_f64(&p, &a, &b, &c), 0) << p.x << "," << p.y;
  const V2 line{8, 0};
  // a, b and (8, 0) are collinear. The zero-area triangle contains nothing, not even its own
  // vertex a.
  EXPECT_EQ(FM3DVec2IsInTriangle_f64(&a, &a, &b, &line), 0);  // degenerate

  // Vertex arrays with a leading tag and padding between vertices.
  struct Vert {
    int32_t tag;
    int32_t pad;
    V2 pos;
    double extra;
  };
  const Vert tri[3] = {{1, 0, a, 0}, {2, 0, b, 0}, {3, 0, c, 0}};
  const V2 p{1, 1};
  // The positions are read with sizeof(Vert) as the stride and offsetof(Vert, pos) as the start,
  // skipping the tag, the padding and the trailing field.
  EXPECT_EQ(FM3DVec2IsInTriangleByVerts_f64(&p, tri, sizeof(Vert), offsetof(Vert, pos)), 1);
  EXPECT_EQ(FM3DVec2IsInTriangleByVerts_f64(&out[1], tri, sizeof(Vert), offsetof(Vert, pos)), 0);

  const V2 ccw[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const V2 cw[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const V2 centre{0.5, 0.5}, outside{1.5, 0.5};
  // The result must not depend on winding: both orders of the unit square give the same inside and
  // outside answers.
  for (const V2* poly : {ccw, cw}) {
    EXPECT_EQ(FM3DVec2IsInNGon_f64(&centre, poly, 4, sizeof(V2), 0), 1);
    EXPECT_EQ(FM3DVec2IsInNGon_f64(&outside, poly, 4, sizeof(V2), 0), 0);
  }
  // With only two vertices nothing is enclosed, even the square's centre.
  EXPECT_EQ(FM3DVec2IsInNGon_f64(&centre, ccw, 2, sizeof(V2), 0), 0);
  const _FM3DVEC2_F32 hex[6] = {{2, 0}, {1, 1.7f}, {-1, 1.7f}, {-2, 0}, {-1, -1.7f}, {1, -1.7f}};
  const _FM3DVEC2_F32 pin{0.3f, -0.2f}, pout{1.9f, 1.0f};
  // The f32 hexagon uses its element size as the stride. (1.9, 1.0) lies beyond the edge from (2,
  // 0) to (1, 1.7), which at y = 1 is at x ≈ 1.41.
  EXPECT_EQ(FM3DVec2IsInNGon_f32(&pin, hex, 6, sizeof(hex[0]), 0), 1);
  EXPECT_EQ(FM3DVec2IsInNGon_f32(&pout, hex, 6, sizeof(hex[0]), 0), 0);
}

TEST(Fm3dGeom, RayThroughRectangle) {
  const V2 a{1, 1}, b{3, 2};
  double nearD = -7, farD = -7;
  const V2 p{0, 1.5}, d{1, 0}, back{-1, 0}, up{0, 1};
  // The rectangle spans x 1 to 3 and y 1 to 2. From (0, 1.5) along +x, the ray enters at distance
  // 1 and leaves at distance 3.
  EXPECT_EQ(FM3DRay2IntersectRectLengthPD_f64(&nearD, &farD, &p, &d, &a, &b, 1), 1);
  EXPECT_NEAR(nearD, 1, 1e-12);
  EXPECT_NEAR(farD, 3, 1e-12);
  // Pointing backwards, the rectangle lies at distances -3 and -1. That is not a hit, yet farD
  // still receives -1.
  EXPECT_EQ(FM3DRay2IntersectRectLengthPD_f64(&nearD, &farD, &p, &back, &a, &b, 1), 0);  // behind
  EXPECT_NEAR(farD, -1, 1e-12);
  nearD = farD = -7;
  // Moving straight up, the ray never reaches the x range 1 to 3. That is a miss, and both
  // distances stay at -7.
  EXPECT_EQ(FM3DRay2IntersectRectLengthPD_f64(&nearD, &farD, &p, &up, &a, &b, 1), 0);  // misses
  EXPECT_EQ(nearD, -7);
  EXPECT_EQ(farD, -7);
  // The corners are given in reverse order, no outputs are requested, and the last argument is 0:
  // this is still a hit.
  EXPECT_EQ(FM3DRay2IntersectRectLengthPD_f64(nullptr, nullptr, &p, &d, &b, &a, 0), 1);

  struct Case {
    V2 p, d;
    uint8_t hit;
  } rays[] = {{{2, 1.5}, {1, 0}, 1},  // starts inside
              {{0, 1.5}, {1, 0}, 1}, {{0, 1.5}, {-1, 0}, 0}, {{0, 0}, {2, 1.5}, 1},
              {{0, 0}, {1, -1}, 0},  {{5, 0}, {-1, 0.6}, 1}, {{5, 0}, {-1, 2}, 0}};
  // Take the ray from (5, 0) with direction (-1, 0.6): at x = 3 it is at y = 1.2, so it hits. With
  // direction (-1, 2) it only reaches y = 1 at x = 4.5, so it misses.
  for (const auto& c : rays) EXPECT_EQ(FM3DRay2IntersectRectanglePD_f64(&c.p, &c.d, &a, &b, 1), c.hit);

  struct Seg {
    V2 p0, p1;
    uint8_t hit;
  } segs[] = {{{2, 1.5}, {9, 9}, 1}, {{0, 0}, {0.5, 3}, 0},   {{0, 1.5}, {4, 1.5}, 1}, {{2, 0}, {2, 5}, 1},
              {{0, 0}, {1, 0.5}, 0}, {{0, 2.5}, {4, 0.5}, 1}, {{0, 3}, {4, 3}, 0}};
  // The segment from (2, 1.5) starts inside the rectangle and counts as a hit. The segment ending
  // at (1, 0.5) and the one ending at x = 0.5 both stop before the rectangle.
  for (const auto& s : segs) EXPECT_EQ(FM3DLine2SegmentIntersectRectPP_f64(&s.p0, &s.p1, &a, &b), s.hit);
}

TEST(Fm3dGeom, AxisPlanesAndRectangles) {
  V3 out{9, 9, 9};
  const V3 p{0, 0, 5}, down{0, 0, -1}, upd{0, 0, 1}, flat{1, 0, 0};
  // Going down from z = 5, the ray meets z = 0 at the origin. Going up, or moving flat in x,
  // returns nullptr, unless the flat ray already lies in the plane z = 5.
  EXPECT_EQ(FM3DRay3IntersectPlaneXY_f64(&out, &p, &down, 0), &out);
  EXPECT_EQ(Bits(out), Bits(V3{0, 0, 0}));
  EXPECT_EQ(FM3DRay3IntersectPlaneXY_f64(&out, &p, &upd, 0), nullptr);
  EXPECT_EQ(FM3DRay3IntersectPlaneXY_f64(&out, &p, &flat, 0), nullptr);
  EXPECT_EQ(FM3DRay3IntersectPlaneXY_f64(&out, &p, &flat, 5), &out);  // starts in the plane
  EXPECT_EQ(out.z, 5);
  const V3 q{5, 1, 2}, dx{-1, 1, 0.5};
  // For the plane x = 3, two steps of dx take (5, 1, 2) to (3, 3, 3). For the plane y = 3, two
  // steps of dy take (1, 5, 2) to (3, 3, 2).
  EXPECT_EQ(FM3DRay3IntersectPlaneYZ_f64(&out, &q, &dx, 3), &out);
  EXPECT_EQ(Bits(out), Bits(V3{3, 3, 3}));
  const V3 r{1, 5, 2}, dy{1, -1, 0};
  EXPECT_EQ(FM3DRay3IntersectPlaneZX_f64(&out, &r, &dy, 3), &out);
  EXPECT_EQ(Bits(out), Bits(V3{3, 3, 2}));

  // Rectangle (x, y) in [-1, 1] on z = 0.
  const V2 ra{-1, -1}, rb{1, 1};
  out = {9, 9, 9};
  // Going straight down from (0, 0, 5), the ray hits inside [-1, 1]^2. Starting from x = 3 it
  // lands outside. A null output is accepted.
  EXPECT_EQ(FM3DRay3IntersectRectXY_f64(&out, &p, &down, 0, &ra, &rb), 1);
  EXPECT_EQ(Bits(out), Bits(V3{0, 0, 0}));
  const V3 off{3, 0, 5};
  EXPECT_EQ(FM3DRay3IntersectRectXY_f64(&out, &off, &down, 0, &ra, &rb), 0);
  EXPECT_EQ(FM3DRay3IntersectRectXY_f64(nullptr, &p, &down, 0, &ra, &rb), 1);
  // Starting in the plane, aimed at the rectangle: the entry point.
  const V3 inPlane{-3, 0, 0}, along{2, 0, 0};
  // The ray lies in z = 0 and starts at x = -3, so it first reaches the rectangle at its edge x =
  // -1.
  EXPECT_EQ(FM3DRay3IntersectRectXY_f64(&out, &inPlane, &along, 0, &ra, &rb), 1);
  EXPECT_NEAR(out.x, -1, 1e-12);
  EXPECT_EQ(out.z, 0);
  // YZ rectangle coordinates are (y, z); ZX ones (z, x).
  const V2 ya{0, 10}, yb{2, 20};
  const V3 s{-5, 1, 15}, sx{1, 0, 0};
  // The YZ rectangle covers y 0 to 2 and z 10 to 20, so the ray along x hits (0, 1, 15). For ZX,
  // za and zb give z 10 to 20 and x 0 to 2, so the ray along y hits (1, 0, 15).
  EXPECT_EQ(FM3DRay3IntersectRectYZ_f64(&out, &s, &sx, 0, &ya, &yb), 1);
  EXPECT_EQ(Bits(out), Bits(V3{0, 1, 15}));
  const V3 s2{1, -5, 15}, sy{0, 1, 0};
  const V2 za{10, 0}, zb{20, 2};
  EXPECT_EQ(FM3DRay3IntersectRectZX_f64(&out, &s2, &sy, 0, &za, &zb), 1);
  EXPECT_EQ(Bits(out), Bits(V3{1, 0, 15}));
}

TEST(Fm3dGeom, Boxes) {
  const V3 a{1, 1, 1}, b{-1, -1, -1};  // corners in either order
  V3 out{9, 9, 9};
  const V3 p{-5, 0, 0}, d{1, 0, 0}, away{-1, 0, 0};
  // Exter returns the entry point from outside, (-1, 0, 0). Pointing away, it returns nullptr and
  // leaves out untouched.
  EXPECT_EQ(FM3DRay3IntersectCubePos_Exter_f64(&out, &p, &d, &a, &b), &out);
  EXPECT_EQ(Bits(out), Bits(V3{-1, 0, 0}));
  out = {9, 9, 9};
  EXPECT_EQ(FM3DRay3IntersectCubePos_Exter_f64(&out, &p, &away, &a, &b), nullptr);
  EXPECT_EQ(Bits(out), Bits(V3{9, 9, 9}));
  const V3 inside{0, 0.5, 0}, diag{0, 1, 0};
  // From inside the box, Exter returns nullptr while Inter returns the exit point (0, 1, 0). The
  // plain form gives that exit from inside and the entry point from outside.
  EXPECT_EQ(FM3DRay3IntersectCubePos_Exter_f64(&out, &inside, &diag, &a, &b), nullptr);
  EXPECT_EQ(FM3DRay3IntersectCubePos_Inter_f64(&out, &inside, &diag, &a, &b), &out);
  EXPECT_EQ(Bits(out), Bits(V3{0, 1, 0}));
  EXPECT_EQ(FM3DRay3IntersectCubePos_f64(&out, &inside, &diag, &a, &b), &out);
  EXPECT_EQ(Bits(out), Bits(V3{0, 1, 0}));
  EXPECT_EQ(FM3DRay3IntersectCubePos_f64(&out, &p, &d, &a, &b), &out);
  EXPECT_EQ(Bits(out), Bits(V3{-1, 0, 0}));
  // out may be the ray origin.
  V3 o = p;
  // The output is the ray's own origin, and it still receives the entry point.
  EXPECT_EQ(FM3DRay3IntersectCubePos_f64(&o, &o, &d, &a, &b), &o);
  EXPECT_EQ(Bits(o), Bits(V3{-1, 0, 0}));

  EXPECT_EQ(FM3DRay3IntersectCube_f64(&p, &d, &a, &b), 1);
  EXPECT_EQ(FM3DRay3IntersectCube_f64(&p, &away, &a, &b), 0);
  const V3 high{-5, 5, 0};
  // At y = 5 the ray passes above the box.
  EXPECT_EQ(FM3DRay3IntersectCube_f64(&high, &d, &a, &b), 0);
}

TEST(Fm3dGeom, TrianglesAgainstBoxes) {
  const V3 lo{0, 0, 0}, hi{1, 1, 1};
  struct Case {
    V3 t0, t1, t2;
    uint8_t hit;
  } cases[] = {
      {{0.5, 0.5, 0.5}, {5, 5, 5}, {6, 5, 5}, 1},            // a vertex inside
      {{-1, -1, 0.5}, {3, -1, 0.5}, {-1, 3, 0.5}, 1},        // cuts through, vertices outside
      {{-5, 0.5, -5}, {5, 0.5, -5}, {0, 0.5, 20}, 1},        // large triangle through the middle
      {{2, 2, 2}, {3, 2, 2}, {2, 3, 2}, 0},                  // all above
      {{-1, -1, 0.5}, {-0.5, -1, 0.5}, {-1, -0.5, 0.5}, 0},  // beside in the same slab
      {{1.5, -0.5, 0.5}, {2.5, 0.5, 0.5}, {1.5, 0.5, 3}, 0},
  };
  for (const auto& c : cases) {
    // Each case must agree across three checks: the direct test, the ByLines test, and ByLines
    // with the box corners swapped. The last case lies wholly at x of 1.5 or more, beside the box.
    EXPECT_EQ(FM3DCubeIntersectTriangle_f64(&lo, &hi, &c.t0, &c.t1, &c.t2), c.hit);
    EXPECT_EQ(FM3DCubeIntersectTriangle_ByLines_f64(&lo, &hi, &c.t0, &c.t1, &c.t2), c.hit);
    EXPECT_EQ(FM3DCubeIntersectTriangle_ByLines_f64(&hi, &lo, &c.t0, &c.t1, &c.t2), c.hit);
  }
  // Cross-section of a triangle with the plane x = 0.5 against a (y, z) rectangle.
  const V3 t0{0, 0, 0}, t1{1, 0, 0}, t2{1, 1, 0};
  const V2 ra{0, -1}, rb{1, 1}, fa{2, 2}, fb{3, 3};
  // The plane x = 0.5 cuts the triangle in z = 0 along y from 0 to 0.5. That cut lies inside the
  // rectangle y 0 to 1, z -1 to 1, but not inside [2, 3]^2. The plane x = 2 misses the triangle
  // entirely.
  EXPECT_EQ(FM3DPlaneXIntersectTriangle_f64(&t0, &t1, &t2, 0.5, &ra, &rb), 1);
  EXPECT_EQ(FM3DPlaneXIntersectTriangle_f64(&t0, &t1, &t2, 0.5, &fa, &fb), 0);
  EXPECT_EQ(FM3DPlaneXIntersectTriangle_f64(&t0, &t1, &t2, 2, &ra, &rb), 0);    // plane misses
  EXPECT_EQ(FM3DPlaneZIntersectTriangle_f64(&t0, &t1, &t2, 0.5, &ra, &rb), 0);  // all below
  const V2 xa{-1, 0}, xb{1, 1};                                                 // (z, x)
  // The plane y = 0.5 cuts the triangle between x = 0.5 on the t0-t2 edge and x = 1 on the t1-t2
  // edge. The (z, x) rectangle covers z -1 to 1 and x 0 to 1, so they overlap.
  EXPECT_EQ(FM3DPlaneYIntersectTriangle_f64(&t0, &t1, &t2, 0.5, &xa, &xb), 1);
}

TEST(Fm3dGeom, RayAndLineAgainstTriangle) {
  const V3 t0{0, 0, 0}, t1{1, 0, 0}, t2{0, 1, 0};
  const V3 p{0.2, 0.2, 1}, down{0, 0, -1}, up{0, 0, 1}, inPlane{1, 0, 0};
  // The triangle lies in z = 0, and (0.2, 0.2) lies inside it. Aiming down gives a hit, aiming up
  // gives no hit, and aiming along x in a plane parallel to the triangle gives no hit.
  EXPECT_EQ(FM3DRay3IntersectTrianglePD_f64(&p, &down, &t0, &t1, &t2), 1);
  EXPECT_EQ(FM3DRay3IntersectTrianglePD_f64(&p, &up, &t0, &t1, &t2), 0);       // behind
  EXPECT_EQ(FM3DRay3IntersectTrianglePD_f64(&p, &inPlane, &t0, &t1, &t2), 0);  // parallel
  const _FM3DRAY3_F64 ray{p, down};
  EXPECT_EQ(FM3DRay3IntersectTriangle_f64(&ray, &t0, &t1, &t2), 1);
  EXPECT_EQ(FM3DLine3IntersectTrianglePD_f64(&p, &up, &t0, &t1, &t2), 1);  // lines go both ways
  const V3 miss{0.8, 0.8, 1};
  // (0.8, 0.8) has x + y > 1, so it lies outside the triangle.
  EXPECT_EQ(FM3DLine3IntersectTrianglePD_f64(&miss, &up, &t0, &t1, &t2), 0);
  const V3 below{0.2, 0.2, -1};
  EXPECT_EQ(FM3DLine3IntersectTrianglePP_f64(&p, &below, &t0, &t1, &t2), 1);
  EXPECT_EQ(FM3DLine3SegmentIntersectTriangle_f64(&p, &below, &t0, &t1, &t2), 1);
  const V3 onPlane{0.2, 0.2, 0}, short1{0.2, 0.2, 0.5};
  EXPECT_EQ(FM3DLine3SegmentIntersectTriangle_f64(&p, &onPlane, &t0, &t1, &t2), 0);  // touches at an end
  EXPECT_EQ(FM3DLine3SegmentIntersectTriangle_f64(&onPlane, &p, &t0, &t1, &t2), 0);
  // This segment ends at z = 0.5, above the triangle.
  EXPECT_EQ(FM3DLine3SegmentIntersectTriangle_f64(&p, &short1, &t0, &t1, &t2), 0);  // stops short
  const _FM3DVEC3_F32 f0{0, 0, 0}, f1{1, 0, 0}, f2{0, 1, 0}, fp{0.2f, 0.2f, 1}, fd{0, 0, -1};
  EXPECT_EQ(FM3DRay3IntersectTrianglePD_f32(&fp, &fd, &f0, &f1, &f2), 1);
}

// A NaN anywhere in the line makes its barycentric weights NaN: no hit, for
// rays, lines and segments alike.
TEST(Fm3dGeom, NaNLinesMissTriangles) {
  const double nan = std::nan("");
  const V3 t0{0, 0, 0}, t1{1, 0, 0}, t2{0, 1, 0};
  const V3 p{0.2, 0.2, 1}, d{0, 0, -1}, below{0.2, 0.2, -1};
  const V3 nanDir{nan, 0, -1}, nanPoint{nan, 0.2, 1};
  // Point and direction forms.
  const V3* pd[][2] = {{&p, &nanDir}, {&nanPoint, &d}};
  for (const auto& c : pd) {
    EXPECT_EQ(FM3DRay3IntersectTrianglePD_f64(c[0], c[1], &t0, &t1, &t2), 0);
    EXPECT_EQ(FM3DLine3IntersectTrianglePD_f64(c[0], c[1], &t0, &t1, &t2), 0);
  }
  // Two-point forms, the NaN at either end.
  const V3* pp[][2] = {{&nanPoint, &below}, {&p, &nanPoint}};
  for (const auto& c : pp) {
    EXPECT_EQ(FM3DLine3IntersectTrianglePP_f64(c[0], c[1], &t0, &t1, &t2), 0);
    EXPECT_EQ(FM3DLine3SegmentIntersectTriangle_f64(c[0], c[1], &t0, &t1, &t2), 0);
  }
  const float nf = std::nanf("");
  const _FM3DVEC3_F32 f0{0, 0, 0}, f1{1, 0, 0}, f2{0, 1, 0}, fp{0.2f, 0.2f, 1}, fd{nf, 0, -1};
  EXPECT_EQ(FM3DLine3IntersectTrianglePD_f32(&fp, &fd, &f0, &f1, &f2), 0);
}

TEST(Fm3dGeom, PlanesAndSphere) {
  const V3 p{1, 2, 5}, q{0, 0, 1}, n{0, 0, 2};
  // With the last argument 0, the height is (p - q) · n = 4 * 2 = 8. With the last argument 1, n
  // is unit length and the height is 4.
  EXPECT_EQ(FM3DVec3HeightFromPlane_f64(&p, &q, &n, 0), 8);
  EXPECT_DOUBLE_EQ(FM3DVec3HeightFromPlane_f64(&p, &q, &n, 1), 4);
  V3 out{9, 9, 9};
  const V3 d{0, 0, -2};
  // Along d = (0, 0, -2), the plane z = 1 is 2 steps of d away, at (1, 2, 1). With the last
  // argument 1 it is 4 units of distance away.
  EXPECT_DOUBLE_EQ(FM3DRay3IntersectPlaneDepth_f64(&out, &p, &d, &q, &n, 0), 2);
  EXPECT_EQ(Bits(out), Bits(V3{1, 2, 1}));
  EXPECT_DOUBLE_EQ(FM3DRay3IntersectPlaneDepth_f64(nullptr, &p, &d, &q, &n, 1), 4);
  const V3 along{1, 0, 0};
  EXPECT_TRUE(std::isfinite(FM3DRay3IntersectPlaneDepth_f64(nullptr, &p, &along, &q, &n, 0)));  // guarded

  const V3 c{0, 0, 0}, x{1, 0, 0}, mx{-1, 0, 0};
  double depth = 0;
  // Starting at the centre and moving along x, the ray's only positive crossing is at depth 1.
  EXPECT_EQ(FM3DRay3IntersectSphere_f64(nullptr, &c, &x, &c, 1, 0), 1);
  EXPECT_EQ(FM3DRay3IntersectSphere_f64(&depth, &c, &x, &c, 1, 0), 1);
  EXPECT_EQ(depth, 1);
  const V3 far{-5, 0, 0}, farOff{-5, 3, 0}, twoX{2, 0, 0};
  // With direction (2, 0, 0) and the last argument 1, the entry point at x = -1 is 4 units from
  // (-5, 0, 0).
  EXPECT_EQ(FM3DRay3IntersectSphere_f64(&depth, &far, &twoX, &c, 1, 1), 1);
  EXPECT_DOUBLE_EQ(depth, 4);                                              // entry
  // A sphere behind the ray, and a ray passing 3 units to the side of a sphere of radius 1, both
  // report 0 and set depth to -1.
  EXPECT_EQ(FM3DRay3IntersectSphere_f64(&depth, &far, &mx, &c, 1, 0), 0);  // sphere behind
  EXPECT_EQ(depth, -1);
  EXPECT_EQ(FM3DRay3IntersectSphere_f64(&depth, &farOff, &x, &c, 1, 0), 0);  // passes beside
  EXPECT_EQ(depth, -1);
  EXPECT_EQ(FM3DRay3IntersectSphere_f64(nullptr, &far, &x, &c, 1, 0), 1);
}

}  // namespace
