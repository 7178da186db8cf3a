/*
 * Turns a nesting request into an engine instance, solves it and maps the solution back to the
 * request's parts. nest_indexed drives the run: prepare_run validates and builds, run_optimizer
 * solves, and a top-level run with into_holes sends its layout through finish_into_holes before
 * the reply is filled. The stages are tied together by part_of_item, which leads from an engine
 * item id to a part's position, since parts with quantity zero get no item. Exceptions from the
 * import and the optimizer become error texts, while a wrong copy count after hole filling is
 * thrown.
 */
#include "nest/nest.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <vector>

#include "geometry/broken_invariant.hpp"
#include "geometry/d_transformation.hpp"
#include "io/import.hpp"
#include "optimizer/optimizer_config.hpp"
#include "nest/nest_finish.hpp"
#include "outline/outline.hpp"

namespace zeft::nesting {

namespace {

// Builds the instance under the guard: an engine refusal (with the item the
// limit stopped, if any) or a failure text.
std::expected<std::shared_ptr<const colvane::StripInstance>, colvane::ImportFailure> guarded_import(
    const colvane::ExtSPInstance& ext, const colvane::InstanceConfig& config, const colvane::WorkLimit& limit) {
  try {
    auto imported = colvane::import_instance_within(ext, config, limit);
    if (!imported) return std::unexpected(std::move(imported.error()));
    return std::make_shared<const colvane::StripInstance>(std::move(*imported));
  } catch (...) {
    // An exception leaves timed_out_item empty, so prepare_run answers it by trying the parts one
    // at a time.
    return std::unexpected(colvane::ImportFailure{panic_text(std::current_exception()), std::nullopt});
  }
}

float seconds_since(colvane::Instant start, colvane::Instant now) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  // Whole seconds and the remainder are converted separately in double and narrowed to float last:
  // 2.5 s becomes 2 + 500000000 / 1e9.
  const auto nanos = elapsed - whole;
  return static_cast<float>(static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9);
}

}  // namespace

std::string unpreparable_part_text(const std::string& who, const std::string& cause) {
  return fmt::format(
      "\"{}\" could not be prepared for nesting ({}) — leave it out of the selection, or run Arrange → Reduce "
      "Nodes on it and try again",
      who, cause);
}

std::string preparation_too_long_cause(float limit_secs) {
  return fmt::format("preparing it took longer than {} s", limit_secs);
}

std::chrono::nanoseconds nest_time_limit(float seconds) {
  // Expects a number: std::max returns its first argument when the comparison is false, so a NaN
  // would pass the floor. nest_phase_limits replaces it beforehand.
  const double s = std::max(static_cast<double>(seconds), 0.1);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

PhaseLimits nest_phase_limits(float time_limit_secs, bool into_holes, bool inner) {
  float t = time_limit_secs;
  if (!(t >= 0.5f)) t = 0.5f;  // a value that is not a number included
  if (t > 600.0f) t = 600.0f;
  // With T = 60 the short solve gets 9 s cut to 5, split into 4 s and 1 s; with T = 2 it gets 0.3
  // s raised to 1. An inner run with T = 60 keeps 48 s and 12 s.
  if (into_holes && !inner) {
    t = 0.15f * t;
    t = std::clamp(t, 1.0f, 5.0f);
  }
  return PhaseLimits{nest_time_limit(0.8f * t), nest_time_limit(0.2f * t)};
}

std::string panic_text(std::exception_ptr failure) {
  // Rethrowing a null exception_ptr is undefined, so it is answered first.
  if (!failure) return "no message";
  try {
    std::rethrow_exception(failure);
  } catch (const colvane::BrokenInvariant& e) {
    return e.message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "no message";
  }
}

std::expected<colvane::SPSolution, std::string> run_optimizer(std::shared_ptr<const colvane::StripInstance> instance,
                                                              const PhaseLimits& limits,
                                                              std::optional<std::uint64_t> seed,
                                                              const NestServices& services) {
  try {
    // Built inside the guard, so a failed entropy read also comes back as text. With a seed the
    // entropy source is not called.
    pelorin::Xoshiro256pp rng = seed ? pelorin::Xoshiro256pp(*seed) : generator_from_bytes(services.entropy());
    if (!services.optimizer) colvane::broken_invariant("no optimizer was given to the nesting run");
    return services.optimizer(std::move(instance), rng, limits, services.clock);
  } catch (...) {
    return std::unexpected(panic_text(std::current_exception()));
  }
}

std::expected<NestReply, std::string> nest(const NestRequest& request, bool inner, const NestServices& services) {
  auto indexed = nest_indexed(request, inner, services);
  if (!indexed) return std::unexpected(std::move(indexed.error()));
  return std::move(indexed->reply);
}

std::expected<PreparedRun, std::string> prepare_run(const NestRequest& request, const colvane::WorkLimit& limit,
                                                    float limit_secs) {
  // 1, 2
  if (request.parts.empty()) return std::unexpected(std::string("Nothing to nest — select the parts first"));
  // The negated comparison refuses NaN along with zero and negative widths; infinity passes it and
  // needs its own test.
  if (!(request.roll_width_in > 0.0f) || std::isinf(request.roll_width_in)) {
    return std::unexpected(std::string("The roll width must be greater than zero"));
  }
  // 3
  std::optional<std::vector<float>> orientations;
  // Free rotation leaves the optional without a value, which is different from a list holding only
  // 0.
  switch (request.rotations) {
    case RotationMode::none: orientations = std::vector<float>{0.0f}; break;
    case RotationMode::quarter: orientations = std::vector<float>{0.0f, 90.0f, 180.0f, 270.0f}; break;
    case RotationMode::free: break;
  }
  // 4
  colvane::ExtSPInstance ext;
  ext.name = "zeft";
  ext.strip_height = request.roll_width_in;
  std::vector<std::size_t> part_of_item;
  std::uint64_t copies = 0;
  for (std::size_t p = 0; p < request.parts.size(); ++p) {
    const NestPart& part = request.parts[p];
    // Skipped before its outline is examined, so a bad outline with quantity zero does not stop
    // the run. Item ids and part positions drift apart here: quantities 2, 0, 3 give items 0 and 1
    // for parts 0 and 2.
    if (part.quantity == 0) continue;
    auto cleaned = clean_outline(part.outline);
    if (!cleaned) return std::unexpected(fmt::format("part {} has no usable outline", part.id));
    // The shoelace sum takes its sign from the winding direction, so only its magnitude is
    // compared.
    if (std::fabs(shoelace_area(*cleaned)) < min_part_area) {
      return std::unexpected(fmt::format("\"{}\" has no area to nest — it is a line or a sliver, not a part", part.id));
    }
    if (!fits_across_roll(*cleaned, request.rotations, request.roll_width_in)) {
      return std::unexpected(fmt::format("\"{}\" does not fit a {:.1f} in roll in any allowed orientation", part.id,
                                         request.roll_width_in));
    }
    colvane::ExternalItem item;
    item.allowed_orientations = orientations;
    item.shape = part_items(*cleaned, part.holes);
    // The id is the item's index, read before the push_back. part_of_item must grow in the same
    // pass, or ids would lead to the wrong parts.
    item.id = ext.items.size();
    item.demand = part.quantity;
    ext.items.push_back(std::move(item));
    part_of_item.push_back(p);
    copies += part.quantity;
  }
  // 5
  if (ext.items.empty()) return std::unexpected(std::string("Nothing to nest — every part had a quantity of zero"));
  // Tested before the import, so a refused request builds no instance. Exactly 5000 copies pass,
  // 5001 do not.
  if (copies > max_copies_per_run) {
    return std::unexpected(fmt::format(
        "Too many copies to nest at once ({} of at most {}) — nest the parts in smaller groups", copies,
        max_copies_per_run));
  }
  // 6, 7
  const colvane::InstanceConfig& config = pelorin::default_optimizer_config.instance;
  // An item index outside the table gets a neutral wording instead of a read past its end.
  const auto who = [&](std::size_t item) {
    return item < part_of_item.size() ? request.parts[part_of_item[item]].id : std::string("one of the parts");
  };
  auto instance = guarded_import(ext, config, limit);
  if (!instance) {
    // The part whose preparation outlasted the bound is named as it is: built
    // again alone it would take as long.
    if (const auto stopped = instance.error().timed_out_item) {
      return std::unexpected(unpreparable_part_text(who(*stopped), preparation_too_long_cause(limit_secs)));
    }
    // The failure text need not tell which part caused it, so the items are imported alone, in
    // order, until one fails. They share the deadline of the whole import, so this search can run
    // out of time too; the part being tried is then named with the too-long cause.
    for (std::size_t i = 0; i < ext.items.size(); ++i) {
      colvane::ExtSPInstance single;
      single.name = ext.name;
      single.strip_height = ext.strip_height;
      single.items.push_back(ext.items[i]);
      // The id restarts at 0 to match the item's index in its one-item instance, while `i` still
      // leads to the part's name.
      single.items.back().id = 0;
      auto alone = guarded_import(single, config, limit);
      if (!alone) {
        const std::string cause =
            alone.error().timed_out_item ? preparation_too_long_cause(limit_secs) : alone.error().text;
        return std::unexpected(unpreparable_part_text(who(i), cause));
      }
    }
    // Each item was accepted alone, so no single part can be blamed.
    return std::unexpected(fmt::format("The geometry could not be prepared for nesting ({})", instance.error().text));
  }
  return PreparedRun{std::move(*instance), std::move(part_of_item), copies};
}

std::expected<IndexedReply, std::string> nest_indexed(const NestRequest& request, bool inner,
                                                      const NestServices& services) {
  // 1 to 7, the preparation bounded by the run's time budget
  const float budget = std::clamp(std::isnan(request.time_limit_secs) ? 0.5f : request.time_limit_secs, 0.5f, 600.0f);
  // One deadline covers all of prepare_run, including the search for a failing part. Time spent
  // here is not deducted from the solve: with 60 s and no hole filling, the phases still get 48 s
  // and 12 s.
  const colvane::Instant prep_started = services.preparation_clock->now();
  const colvane::WorkLimit limit(services.preparation_clock,
                                 prep_started + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                    std::chrono::duration<double>(budget)));
  auto prepared = prepare_run(request, limit, budget);
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  const std::shared_ptr<const colvane::StripInstance> instance = std::move(prepared->instance);
  const std::vector<std::size_t>& part_of_item = prepared->part_of_item;
  const std::uint64_t copies = prepared->copies;
  // 8, 9, 10, 11
  const PhaseLimits limits = nest_phase_limits(request.time_limit_secs, request.into_holes, inner);
  // Read before the first attempt and again after the last, so the reported seconds include a
  // retry but neither preparation nor hole filling.
  const colvane::Instant started = services.clock->now();
  bool retried = false;
  auto solution = run_optimizer(instance, limits, request.seed, services);
  // A given seed would start the generator from the same state again, so only an unseeded run gets
  // a second attempt. If that fails too, its text replaces the first one.
  if (!solution && !request.seed) {
    solution = run_optimizer(instance, limits, std::nullopt, services);
    retried = solution.has_value();
  }
  if (!solution) {
    return std::unexpected(fmt::format(
        "The nesting engine hit an internal limit and stopped ({}). Nothing has been moved — try again, or give it a "
        "different number of seconds.",
        solution.error()));
  }
  const float seconds = seconds_since(started, services.clock->now());
  // 12
  const std::vector<colvane::Item>& items = instance->items;
  IndexedPlacements plain;
  // Refers into `plain`, whose two vectors must gain one entry each per placed item to stay
  // parallel.
  std::vector<Placement>& placements = plain.placements;
  placements.reserve(solution->layout_snapshot.placed_items.size());
  // Counted by part position, not by id, so two parts sharing an id each number their copies from
  // 0.
  std::vector<std::uint32_t> copies_met(request.parts.size(), 0);
  std::optional<std::size_t> unknown;
  // The callback cannot end the walk, so after the first unknown id the remaining calls return at
  // once and the error is reported afterwards.
  solution->layout_snapshot.placed_items.for_each([&](colvane::PlacedItemKey, const colvane::PlacedItem& placed) {
    if (unknown) return;
    if (placed.item_id >= part_of_item.size() || placed.item_id >= items.size()) {
      unknown = placed.item_id;
      return;
    }
    const std::size_t p = part_of_item[placed.item_id];
    const colvane::DTransformation absolute =
        colvane::compose_d_transformations(placed.d_transf, items[placed.item_id].input_shape->pre_transform);
    placements.push_back(Placement{request.parts[p].id, copies_met[p]++, absolute.rotation * rad_to_deg,
                                   absolute.tx, absolute.ty});
    plain.parts.push_back(p);
  });
  if (unknown) return std::unexpected(fmt::format("the engine returned an unknown item id {}", *unknown));
  // 13
  const float w = solution->strip.width;
  // Measured on the first solution at length w; step 15 rescales it to the final length.
  const float d0 = colvane::layout_density(*solution, items);
  // 14
  NestReply reply;
  reply.seconds = seconds;
  reply.retried = retried;
  // These defaults let step 15 serve a run without hole filling as well: the length is w and
  // nothing lies in holes. `plain` is moved from here, so `placements` must not be read any more.
  FinishedLayout finished{std::move(plain), w, 0, 0.0f};
  // Hole filling itself starts inner runs, and their exclusion here ends the recursion.
  if (request.into_holes && !inner) {
    finished = finish_into_holes(request, *instance, part_of_item, std::move(finished.layout), w, services);
    // Every copy asked for, exactly once: a short reply would lose parts silently.
    if (finished.layout.placements.size() != copies) {
      colvane::broken_invariant("hole filling placed {} copies of {}", finished.layout.placements.size(), copies);
    }
  }
  const float g = finished.used_length;
  // 15
  reply.placements = std::move(finished.layout.placements);
  reply.placed = reply.placements.size();
  reply.in_holes = finished.in_holes;
  reply.used_length_in = g;
  // d0 * w is the part area per unit of roll width, so dividing by g gives the density at the new
  // length: 0.6 at w = 100 becomes 0.75 at g = 80. With a roll width of 20 and an area of 80 in
  // holes, 80 / 1600 = 0.05 is taken off, leaving 0.70.
  if (g > 0.0f && w > 0.0f) {
    const float scaled = d0 * w;
    reply.density = scaled / g;
    if (finished.in_holes > 0) {
      const float strip_area = g * request.roll_width_in;
      reply.density = reply.density - finished.area_in_holes / strip_area;
    }
  } else {
    // A length that is zero, negative or NaN cannot be divided by, so the first solution's density
    // stands.
    reply.density = d0;
  }
  return IndexedReply{std::move(reply), std::move(finished.layout.parts)};
}

}  // namespace zeft::nesting
