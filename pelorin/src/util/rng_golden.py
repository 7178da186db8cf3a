#!/usr/bin/env python3
"""Independent reference values for rng_test.cpp.

Written from the published definitions of SplitMix64 and Xoshiro256++ and from
the draw methods documented in rng.hpp. Run it and compare with the constants
in the test: `python3 rng_golden.py`.
"""
import math
import struct

M64 = (1 << 64) - 1


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class SplitMix64:
    def __init__(self, seed):
        self.s = seed & M64

    def next(self):
        self.s = (self.s + 0x9E3779B97F4A7C15) & M64
        z = self.s
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
        return z ^ (z >> 31)


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & M64


class Xoshiro256pp:
    def __init__(self, seed):
        sm = SplitMix64(seed)
        self.s = [sm.next() for _ in range(4)]

    def next(self):
        s = self.s
        result = (rotl((s[0] + s[3]) & M64, 23) + s[0]) & M64
        t = (s[1] << 17) & M64
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = rotl(s[3], 45)
        return result

    def child(self):
        return Xoshiro256pp(self.next())

    def uniform_index(self, n):
        x = self.next()
        m = x * n
        low = m & M64
        if low < n:
            threshold = ((1 << 64) - n) % n
            while low < threshold:
                x = self.next()
                m = x * n
                low = m & M64
        return m >> 64

    def uniform_float(self, a, b):
        a, b = f32(a), f32(b)
        span = f32(b - a)
        u = (self.next() >> 40) * 2.0 ** -24
        r = f32(a + f32(span * u))
        if r >= b:
            r = struct.unpack("f", struct.pack("I", struct.unpack("I", struct.pack("f", b))[0] - 1))[0]
        return r

    def standard_normal(self):
        x1, x2 = self.next(), self.next()
        u1 = ((x1 >> 11) + 1) * 2.0 ** -53
        u2 = (x2 >> 11) * 2.0 ** -53
        return f32(math.sqrt(-2.0 * math.log(u1)) * math.cos(6.283185307179586 * u2))


for seed in (0, 42):
    sm = SplitMix64(seed)
    print(f"splitmix64 seed {seed}:", ", ".join(f"0x{sm.next():016X}ull" for _ in range(4)))
    x = Xoshiro256pp(seed)
    c1 = x.child()
    c2 = x.child()
    x = Xoshiro256pp(seed)
    print(f"xoshiro seed {seed}:", ", ".join(f"0x{x.next():016X}ull" for _ in range(4)))
    print(f"  child 1:", ", ".join(f"0x{c1.next():016X}ull" for _ in range(3)))
    print(f"  child 2:", ", ".join(f"0x{c2.next():016X}ull" for _ in range(3)))

g = Xoshiro256pp(42)
print("seed 42 uniform_index(10) x5:", [g.uniform_index(10) for _ in range(5)])
print("  uniform_index(3) x5:", [g.uniform_index(3) for _ in range(5)])
print("  uniform_float(-2, 5) x4:", [repr(g.uniform_float(-2.0, 5.0)) for _ in range(4)])
print("  standard_normal x4:", [repr(g.standard_normal()) for _ in range(4)])
