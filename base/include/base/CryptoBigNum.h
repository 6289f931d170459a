#pragma once
// Big-number pass-throughs used beside the key functions; each forwards to the
// library's call of the same purpose. A number made by Velmont_BigNumNew or
// Velmont_BigNumRfc3526Prime is freed with Velmont_BigNumFree.

#include <openssl/types.h>

BIGNUM* Velmont_BigNumNew();
void Velmont_BigNumFree(BIGNUM* number);
// Copies from into to and returns to; null on failure.
BIGNUM* Velmont_BigNumCopy(BIGNUM* to, const BIGNUM* from);
// Negative, zero or positive as a is below, equal to or above b.
int Velmont_BigNumCompare(const BIGNUM* a, const BIGNUM* b);
int Velmont_BigNumIsZero(const BIGNUM* number);
// The fixed MODP prime of RFC 3526 of 1536, 2048, 3072, 4096, 6144 or 8192
// bits; null for any other size.
BIGNUM* Velmont_BigNumRfc3526Prime(int bits);
