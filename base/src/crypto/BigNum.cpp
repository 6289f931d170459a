// Big-number pass-throughs.

#include "base/CryptoBigNum.h"

#include <openssl/bn.h>

// The caller owns the number and gives it back through Velmont_BigNumFree.
BIGNUM* Velmont_BigNumNew() { return BN_new(); }

void Velmont_BigNumFree(BIGNUM* number) { BN_free(number); }

BIGNUM* Velmont_BigNumCopy(BIGNUM* to, const BIGNUM* from) { return BN_copy(to, from); }

// Negative, zero or positive as a is less than, equal to or greater than b.
int Velmont_BigNumCompare(const BIGNUM* a, const BIGNUM* b) { return BN_cmp(a, b); }

int Velmont_BigNumIsZero(const BIGNUM* number) { return BN_is_zero(number); }

// Passing null makes the library allocate a new number, which the caller must free; other sizes
// give null.
BIGNUM* Velmont_BigNumRfc3526Prime(int bits) {
  switch (bits) {
    case 1536: return BN_get_rfc3526_prime_1536(nullptr);
    case 2048: return BN_get_rfc3526_prime_2048(nullptr);
    case 3072: return BN_get_rfc3526_prime_3072(nullptr);
    case 4096: return BN_get_rfc3526_prime_4096(nullptr);
    case 6144: return BN_get_rfc3526_prime_6144(nullptr);
    case 8192: return BN_get_rfc3526_prime_8192(nullptr);
    default: return nullptr;
  }
}
