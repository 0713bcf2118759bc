// Ends the AVX2 target region that including core/zt_simd_avx2.h began.
// Included once, at the end of a file that includes core/zt_simd_avx2.h.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
