#!/usr/bin/env python3
"""Chi-square test of the random administrator passwords: every symbol of
'0'..'y' (74 symbols) equally likely. Exit status 1 when the counts are
implausible (p < 0.001) or a symbol outside the alphabet occurs."""
import sys

text = open(sys.argv[1], encoding="ascii").read()
alphabet = [chr(c) for c in range(ord("0"), ord("0") + 74)]
counts = {c: 0 for c in alphabet}
for ch in text:
    if ch not in counts:
        print("symbol outside the alphabet:", repr(ch))
        sys.exit(1)
    counts[ch] += 1
expected = len(text) / 74
chi2 = sum((n - expected) ** 2 / expected for n in counts.values())
# 73 degrees of freedom: the 0.999 quantile is about 117.3.
print(f"chi-square {chi2:.1f} over {len(text)} symbols")
sys.exit(0 if chi2 < 117.3 else 1)
