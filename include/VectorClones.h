// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The wren authors
#pragma once

#include <cstdlib>  // defines __GLIBC__ on glibc

// WREN_VECTOR_CLONES before a function of the per-frame path builds it twice
// on x86-64 with glibc: for processors with AVX2 and for the baseline, the
// one to run chosen once when the library is loaded (a GNU indirect
// function). The results are the same to the bit: the AVX2 build keeps the
// same IEEE operations in the same order, with three-operand instructions
// that need fewer register copies, and forms no fused multiply-add (AVX2
// does not enable FMA, and the library builds with -ffp-contract=off).
// Elsewhere the macro is empty and the function is built once; so too
// under clang, whose clones of a function defined in one file and called
// from another leave the callers' plain name unresolved at link time.
#if defined(__x86_64__) && defined(__GLIBC__) && defined(__has_attribute) && !defined(__clang__)
#if __has_attribute(target_clones)
#define WREN_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
// Set where a function may also be built twice with a different body for
// each, the same to the bit: one marked __attribute__((target("avx2"))),
// the other __attribute__((target("default"))) (GCC's function
// multiversioning; the same loader support as the clones).
#if defined(WREN_VECTOR_CLONES)
#define WREN_VECTOR_VERSIONS 1
#endif
#ifndef WREN_VECTOR_CLONES
#define WREN_VECTOR_CLONES
#endif

namespace wren::detail {

// Two or four doubles side by side (GNU vector extension; in one register
// where the processor has one that wide). Each lane takes the same IEEE
// operations in the same order as a lone double would, so sums kept in
// lanes are the same to the bit as sums kept one by one.
typedef double Double2 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));

}  // namespace wren::detail
