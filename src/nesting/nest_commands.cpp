#include "nesting/nest_commands.hpp"

#include "nest/default_services.hpp"
#include "nest/nest.hpp"
#include "place/place.hpp"
#include "nesting/engine_log.hpp"
#include "nesting/nest_json.hpp"

namespace zeft::nesting {

Outcome nest_parts_command(const Call& call) {
  auto request = call.args.record<NestRequest>("request", read_nest_request);
  if (!request) return reject(request.error());
  connect_engine_log();
  // A broken invariant outside the service's own guards escapes from here and
  // becomes the row's worker text.
  auto reply = nest(*request, /*inner=*/false, default_nest_services());
  if (!reply) return reject(reply.error());
  return zeft::reply(to_json(*reply));
}

Outcome place_parts_command(const Call& call) {
  auto request = call.args.record<PlaceRequest>("request", read_place_request);
  if (!request) return reject(request.error());
  connect_engine_log();
  auto reply = place(*request);
  if (!reply) return reject(reply.error());
  return zeft::reply(to_json(*reply));
}

}  // namespace zeft::nesting
