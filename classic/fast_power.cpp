#include "classic/fast_power.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "classic/fast_power_tables.h"

// Why a value this gives is the long double formula's double
// ----------------------------------------------------------
// u = 2^-64, the unit roundoff of long double; V = eta0 (x / gamma0)^e, the
// true value for the law's long double exponent e; y = e ln(x / gamma0).
//
// The formula, Store(eta0 * expl(e * logl(x / gamma0))), rounds x / gamma0
// (relative error u, so its logarithm is off by u and y by |e| u), takes
// logl, rounds the product with e (u |y|), takes expl and rounds the product
// with eta0 (u). glibc documents logl and expl on x86-64 within 1 ulp, and
// we measured expl up to 1.12 ulps; we allow 2 ulps each: 4u |ln| for logl,
// so 4u |y| after the product, and 4u for expl. Its long double result V1
// therefore lies within
//     E1 = (5 |y| + |e| + 5) u
// of V, relative (the second-order terms are below u^2 (5 |y| + 5)^2).
// Store then rounds V1 to the nearest double.
//
// This file evaluates V as (hi + lo) 2^scale; the analysis of each stage is
// beside its code. y comes within (|e| / 3 + 2^-20) u, the rest within 0.5 u
// relative, so hi + lo lies within
//     E2 = (|e| / 3 + 0.6) u
// of V, relative.
//
// The guard takes hi only when the distance from hi + lo to the nearest
// midpoint between doubles exceeds
//     B = (5 |y.hi| + 2 |e| + 7) u hi  >  (E1 + E2) |hi + lo|,
// where the spare 1.4 u covers the second-order terms, |y - y.hi| and the
// rounding of B itself. Then the interval of radius (E1 + E2) |V| about
// hi + lo, which holds V (within E2) and so V1 (within E1 of V), holds no
// midpoint: every number in it rounds to the same double, hi, so
// Store(V1) = hi. A power of two hi (uneven spacing of the doubles about
// it) and any result outside the normal doubles with room to spare are left
// to the formula, as are inputs on which the formula raises a fault.
//
// The tests fuzz this against the formula over its whole exponent range and
// measure both E1 and E2 against 113-bit references.

namespace veltrano {

namespace {

namespace tables = fast_power_tables;
static_assert(tables::kLogIndexBits == FastPower::kLogIndexBits);
static_assert(tables::kExpIndexBits == FastPower::kExpIndexBits);

#if defined(__x86_64__) && defined(__GNUC__)
// Only these functions use fused multiply-add; they run only where the
// processor has it.
#define VELTRANO_FMA __attribute__((target("fma"), always_inline)) inline
#define VELTRANO_FMA_ENTRY __attribute__((target("fma")))
bool ProcessorHasFma() { return __builtin_cpu_supports("fma"); }
#else
#define VELTRANO_FMA inline
#define VELTRANO_FMA_ENTRY
bool ProcessorHasFma() { return false; }
#endif

constexpr std::uint64_t kMantissaBits = 0x000FFFFFFFFFFFFFull;
constexpr std::uint64_t kExponentBits = 0x7FF0000000000000ull;
constexpr std::uint64_t kOneBits = 0x3FF0000000000000ull;

bool IsPositiveNormal(double value) {
  const int exponent = static_cast<int>((std::bit_cast<std::uint64_t>(value) >> 52) & 0x7FF);
  return value > 0 && exponent != 0 && exponent != 0x7FF;
}

struct DoubleDouble {
  double hi, lo;
};

// a + b = hi + lo exactly.
VELTRANO_FMA DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double bPart = s - a;
  return {s, (a - (s - bPart)) + (b - bPart)};
}

// a + b = hi + lo exactly, for |a| >= |b|.
VELTRANO_FMA DoubleDouble FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a b = hi + lo exactly (every product here is far from underflow).
VELTRANO_FMA DoubleDouble TwoProduct(double a, double b) {
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
}

// (aHi + aLo) (bHi + bLo) = hi + lo within 2^-104 relative.
VELTRANO_FMA DoubleDouble Product(double aHi, double aLo, double bHi, double bLo) {
  const DoubleDouble p = TwoProduct(aHi, bHi);
  return TwoSum(p.hi, p.lo + (aHi * bLo + aLo * bHi));
}

// x = 2^k m with m in [1, 2): k, and the row of m's interval of width 2^-7.
struct Split {
  double k, m;
  unsigned index;
};
VELTRANO_FMA Split SplitOf(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  return {static_cast<double>(static_cast<int>(bits >> 52) - 1023),
          std::bit_cast<double>((bits & kMantissaBits) | kOneBits),
          static_cast<unsigned>(bits >> (52 - tables::kLogIndexBits)) & ((1u << tables::kLogIndexBits) - 1)};
}

// ln x for a positive normal double x, within 2^-72: once per law, for
// gamma0.
//
// invC is the double nearest the reciprocal of the middle of m's interval,
// so m invC = 1 + a + b with |a| < 2^-8 (1 + 2^-40), |b| <= 2^-53 (b the
// exact low part of the product). ln x = k ln 2 - ln invC + ln(1 + a) +
// b / (1 + a).
//   ln(1 + a) to a^8: the rest is below |a|^9 / 9 < 2^-75.1;
//   b / (1 + a) as b (1 - a + a^2): the rest below 2^-77;
//   a^3 (1/3 - a/4 + ... - a^5/8) is below 2^-25.5 and rounded within 2^-76.5;
//   k ln2Hi is exact (42-bit ln2Hi, |k| < 2^11), the three two-sums exact;
//   the low parts, at most 2^-25 together, sum within 8 roundings of 2^-78;
//   the tables and ln 2 are exact to 2^-98 |k| + 2^-106.
VELTRANO_FMA DoubleDouble Log(double x) {
  const Split split = SplitOf(x);
  const tables::LogEntry& entry = tables::kLog[split.index];
  const DoubleDouble product = TwoProduct(split.m, entry.invC);
  const double a = product.hi - 1.0;  // exact: product.hi is within 2^-7 of 1
  const double b = product.lo;
  const DoubleDouble aSquared = TwoProduct(a, a);
  const double tail =
      aSquared.hi * a * (1.0 / 3 + a * (-1.0 / 4 + a * (1.0 / 5 + a * (-1.0 / 6 + a * (1.0 / 7 + a * (-1.0 / 8))))));
  const DoubleDouble s1 = TwoSum(split.k * tables::kLn2Hi, entry.logHi);
  const DoubleDouble s2 = TwoSum(s1.hi, a);
  const DoubleDouble s3 = TwoSum(s2.hi, -0.5 * aSquared.hi);
  const double lo = ((((entry.logLo + b * ((1.0 - a) + aSquared.hi)) - 0.5 * aSquared.lo) + (s1.lo + s2.lo + s3.lo)) +
                     split.k * tables::kLn2Lo) +
                    tail;
  return {s3.hi, lo};
}

// hi + lo with hi rounded to a multiple of `quantum` (a power of two), the
// rest in lo (rounded within 2^-53 quantum).
VELTRANO_FMA DoubleDouble Quantised(DoubleDouble value, double quantum) {
  const double shift = 0x1.8p52 * quantum;
  const double hi = (value.hi + shift) - shift;
  return {hi, (value.hi - hi) + value.lo};
}

VELTRANO_FMA_ENTRY void Prepare(FastPower::Constants& c, double eta0, double gamma0) {
  // The quantum 2^-40 (times |e| rounded up to a power of two, for |e| > 1)
  // keeps k eLn2Hi exact (at most 40 + 11 bits) and the sum k eLn2Hi + hi of
  // a row exact for sums below 2^12 (2^12 |e|).
  int eExponent = 0;
  std::frexp(c.exponentHi, &eExponent);
  c.quantum = std::ldexp(1.0, -40 + (eExponent > 0 ? eExponent : 0));
  // e ln 2 within 2^-104 relative before the split, 2^-53 quantum after.
  const DoubleDouble eLn2 = Quantised(Product(c.exponentHi, c.exponentLo, tables::kLn2Hi, tables::kLn2Lo), c.quantum);
  c.eLn2Hi = eLn2.hi;
  c.eLn2Lo = eLn2.lo;
  // e (-ln invC_i - ln gamma0): within 2^-72 |e| (the logarithm of gamma0)
  // + 2^-100 |e| of the sum's size.
  const DoubleDouble logGamma0 = Log(gamma0);
  for (int i = 0; i < (1 << FastPower::kLogIndexBits); ++i) {
    const tables::LogEntry& entry = tables::kLog[i];
    const DoubleDouble d = TwoSum(entry.logHi, -logGamma0.hi);
    const DoubleDouble row =
        Quantised(Product(c.exponentHi, c.exponentLo, d.hi, d.lo + (entry.logLo - logGamma0.lo)), c.quantum);
    c.log[i] = {entry.invC, row.hi, row.lo};
  }
  // |eta0| = mantissa 2^scale; mantissa 2^(j / 256) within 2^-104 relative.
  const std::uint64_t eta0Bits = std::bit_cast<std::uint64_t>(std::fabs(eta0));
  c.eta0Scale = static_cast<int>(eta0Bits >> 52) - 1023;
  const double mantissa = std::bit_cast<double>((eta0Bits & kMantissaBits) | kOneBits);
  for (int j = 0; j < (1 << FastPower::kExpIndexBits); ++j) {
    const DoubleDouble row = Product(mantissa, 0, tables::kExp[j].hi, tables::kExp[j].lo);
    c.exp[j] = {row.hi, row.lo};
  }
  c.negative = eta0 < 0;
  c.boundConstant = 2 * std::fabs(c.exponentHi) + 7;
}

// eta0 (x / gamma0)^e = (hi + lo) 2^scale for a positive normal x.
VELTRANO_FMA FastPower::Approximation Evaluate(const FastPower::Constants& c, double x) {
  FastPower::Approximation result;
  // y = e ln(x / gamma0) = k e ln 2 + e (-ln invC - ln gamma0) + e a +
  // e (ln(1 + a + b) - a), with x = 2^k m, invC, a and b as in Log.
  //   e a exact in two parts, the high one split into a multiple of the
  //   quantum and the rest, exactly; y.hi = k eLn2Hi + row.hi + that
  //   multiple exact (multiples of the quantum, below 2^12 whenever
  //   |y.hi| <= 1000).
  //   ln(1 + a + b) - a = a^2 (-1/2 + a/3 - ... + a^5/7) + b (1 - a): the
  //   rest of the series below 2^-67, b a^2 below 2^-69, a^2 rounded
  //   (2^-70 after the product), the polynomial within 2^-53 (times a^2:
  //   2^-70), the last fused multiply-add rounded (2^-70): within 2^-66.4.
  //   Times eHi and plus eLo a, rounded once (2^-70 |e|), eLo times the tail
  //   left out (2^-70 |e|); k eLn2Lo + row.lo (below 2^-30 |e| + 2^-40)
  //   within 2^-83 |e|, the row within 2^-72 |e|; the low parts (below
  //   2^-16 |e| + 2^-30) summed within 2 roundings of 2^-69 |e|.
  // So y.hi + yLo is within (|e| / 3 + 2^-20) u of y.
  const Split split = SplitOf(x);
  const FastPower::Constants::LogRow& row = c.log[split.index];
  const DoubleDouble product = TwoProduct(split.m, row.invC);
  const double a = product.hi - 1.0;  // exact: product.hi is within 2^-7 of 1
  const double b = product.lo;
  const double aa = a * a;
  // Estrin's scheme: short chains of fused multiply-adds.
  const double p01 = std::fma(a, 1.0 / 3, -0.5);
  const double p23 = std::fma(a, 1.0 / 5, -1.0 / 4);
  const double p45 = std::fma(a, 1.0 / 7, -1.0 / 6);
  const double polynomial = std::fma(aa * aa, p45, std::fma(aa, p23, p01));
  const double lnTail = std::fma(aa, polynomial, std::fma(-b, a, b));
  const DoubleDouble ea = TwoProduct(c.exponentHi, a);
  const DoubleDouble eaParts = Quantised(ea, c.quantum);
  const DoubleDouble y = {std::fma(split.k, c.eLn2Hi, row.hi) + eaParts.hi, eaParts.lo};
  const double yLo = (y.lo + std::fma(split.k, c.eLn2Lo, row.lo)) + std::fma(c.exponentHi, lnTail, c.exponentLo * a);
  result.y = y.hi;
  // exp(y) = 2^(K / 256) exp(s), K = y 256 / ln 2 rounded. For |y.hi| <=
  // 1000, |K| < 2^19, so K ln2ByNHi (34 bits) is exact and so is r1 (the two
  // lie within a factor 2); |r1| <= ln 2 / 512 + 2^-40. r2 (below 2^-15) is
  // rounded once (2^-69), ln2ByNLo is short of ln 2 / 256 by 2^-98 (2^-79
  // times K); s = s.hi + s.lo exactly.
  const double shift = 0x1.8p52;
  const double kd = std::fma(y.hi, tables::kNByLn2, shift) - shift;
  const double r1 = std::fma(-kd, tables::kLn2ByNHi, y.hi);
  const double r2 = std::fma(-kd, tables::kLn2ByNLo, yLo);
  const DoubleDouble s = TwoSum(r1, r2);
  // exp(s) = 1 + s.hi + q, q = s.hi^2 (1/2 + s.hi/6 + ... + s.hi^4/720) +
  // s.lo (1 + s.hi): the rest of the series below 2^-75, the rest of the
  // low part's below 2^-120; q (below 2^-19.9) within 2^-72.
  const double ss = s.hi * s.hi;
  const double q01 = std::fma(s.hi, 1.0 / 6, 0.5);
  const double q23 = std::fma(s.hi, 1.0 / 120, 1.0 / 24);
  const double q = std::fma(ss, std::fma(ss, std::fma(ss, 1.0 / 720, q23), q01), std::fma(s.lo, s.hi, s.lo));
  // T (1 + s.hi + q) = r.hi + rLo, T = hi + lo the row (|eta0| 2^(j / 256)
  // scaled, in [1, 4), within 2^-104): T.hi s.hi exact in two parts, T.hi q
  // plus the small parts rounded once (2^-70 relative), T.lo q left out
  // (2^-71). With r2's rounding, within 2^-68 relative: 0.1 u.
  const std::int64_t kInteger = static_cast<std::int64_t>(kd);
  const FastPower::Constants::ExpRow& t = c.exp[kInteger & ((1 << FastPower::kExpIndexBits) - 1)];
  const DoubleDouble tS = TwoProduct(t.hi, s.hi);
  const DoubleDouble r = FastTwoSum(t.hi, tS.hi);
  const double rLo = std::fma(t.hi, q, (r.lo + tS.lo) + std::fma(t.lo, s.hi, t.lo));
  const DoubleDouble v = FastTwoSum(r.hi, rLo);
  result.hi = v.hi;
  result.lo = v.lo;
  const std::int64_t scale = c.eta0Scale + (kInteger >> FastPower::kExpIndexBits);
  // hi in [0.98, 4.1): the scaled value is a normal double with room to
  // spare for both this and the formula.
  result.inRange = std::fabs(y.hi) <= 1000 && scale >= -1020 && scale <= 1020;
  result.scale = static_cast<int>(result.inRange ? scale : 0);
  return result;
}

VELTRANO_FMA_ENTRY FastPower::Approximation EvaluateEntry(const FastPower::Constants& c, double x) {
  return Evaluate(c, x);
}

}  // namespace

FastPower::FastPower(double eta0, double gamma0, Real exponent) {
  const bool wholeExponent = exponent == std::trunc(exponent);
  if (!ProcessorHasFma() || !IsPositiveNormal(gamma0) || !IsPositiveNormal(std::fabs(eta0)) ||
      !(std::fabs(exponent) <= kMaxExponent) || wholeExponent) {
    return;
  }
  constants_.exponentHi = static_cast<double>(exponent);
  // Exact: a long double's 64 bits are the double's 53 and at most 11 more.
  constants_.exponentLo = static_cast<double>(exponent - static_cast<Real>(constants_.exponentHi));
  Prepare(constants_, eta0, gamma0);
  enabled_ = true;
}

FastPower::Approximation FastPower::Approximate(double x) const {
  if (!enabled_ || !IsPositiveNormal(x)) return {};
  return EvaluateEntry(constants_, x);
}

VELTRANO_FMA_ENTRY bool FastPower::TryAt(double x, double& value) const {
  if (!enabled_ || !IsPositiveNormal(x)) return false;
  const Approximation a = Evaluate(constants_, x);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(a.hi);
  // Half the spacing of the doubles about hi (hi is above 0.5).
  const double half = std::bit_cast<double>((bits & kExponentBits) - (53ull << 52));
  // Out of range, a power of two (the doubles below it are closer together
  // than above) or too near a midpoint: the formula decides.
  if (!a.inRange || (bits & kMantissaBits) == 0 || !(half - std::fabs(a.lo) > GuardBound(a.y) * a.hi)) return false;
  const double scaled = a.hi * std::bit_cast<double>(static_cast<std::uint64_t>(a.scale + 1023) << 52);
  value = constants_.negative ? -scaled : scaled;
  return true;
}

}  // namespace veltrano
