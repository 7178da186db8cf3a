// The layouts of two shared instances after a fixed amount of work, pinned bit
// for bit. Any change to the engine's hot paths must leave every value of a
// seeded run as it was: a changed rounding, order or draw shows up here.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optimizer/optimizer.hpp"
#include "testing/shared_instances.hpp"

namespace pelorin {
namespace {

struct Pinned {
  std::uint64_t digest;
  float width;
};

// FNV-1a over the strip width and, in slot order, every copy's item id and
// the bits of its translation and rotation.
class Digest {
 public:
  void add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h_ ^= (v >> (8 * i)) & 0xffu;
      h_ *= 0x100000001b3ull;
    }
  }
  void add(float f) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(f))); }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

Pinned run(const std::shared_ptr<const colvane::StripInstance>& instance, std::uint64_t seed, std::size_t threads) {
  Xoshiro256pp rng(seed);
  OptimizeOptions options;
  options.pool_threads = threads;
  options.work_budget = WorkBudget{200, 100};
  const OptimizerConfig& config = default_optimizer_config;
  const colvane::SPSolution s = optimize(instance, rng, config.exploration, config.compression, options);
  Digest d;
  d.add(s.strip.width);
  s.layout_snapshot.placed_items.for_each([&](colvane::PlacedItemKey, const colvane::PlacedItem& p) {
    d.add(static_cast<std::uint64_t>(p.item_id));
    d.add(p.d_transf.tx);
    d.add(p.d_transf.ty);
    d.add(p.d_transf.rotation);
  });
  return Pinned{d.value(), s.strip.width};
}

struct Case {
  std::string name;
  std::uint64_t seed;
  Pinned expected;
};

TEST(PinnedLayouts, FixedWorkGivesTheSameBitsAtAnyThreadCount) {
  const auto fu = test::make_instance(test::fu_items(), test::fu_height);
  const auto jakobs1 = test::make_instance(test::jakobs1_items(), test::jakobs1_height);
  // The engine's own results at 200 exploration and 100 compression iterations.
  const std::vector<Case> cases = {
      {"fu", 1, {0xead2276ece830e85ull, 35.4116211f}},
      {"fu", 2, {0x228f10579096bb73ull, 34.6586418f}},
      {"fu", 3, {0x1717afd586b640e5ull, 33.9689331f}},
      {"jakobs1", 1, {0x66a61f4bef01b502ull, 12.2522306f}},
      {"jakobs1", 2, {0x0e41c62e7e07f569ull, 12.5453959f}},
      {"jakobs1", 3, {0x62481275bc2006bbull, 12.8502932f}},
  };
  for (const Case& c : cases) {
    const auto& instance = c.name == "fu" ? fu : jakobs1;
    for (const std::size_t threads : {std::size_t{1}, std::size_t{2}}) {
      const Pinned got = run(instance, c.seed, threads);
      EXPECT_EQ(got.digest, c.expected.digest) << std::hex << c.name << " seed " << c.seed << " on " << threads << " threads";
      EXPECT_EQ(std::bit_cast<std::uint32_t>(got.width), std::bit_cast<std::uint32_t>(c.expected.width))
          << c.name << " seed " << c.seed << " on " << threads << " threads, width " << got.width;
    }
  }
}

}  // namespace
}  // namespace pelorin
