#pragma once
// The services of a production nesting run: the steady clock, the kernel's
// random source and the real optimizer with its constant configuration.
#include "nest/nest_services.hpp"

namespace zeft::nesting {

// The optimizer's default configuration with the two phases' time limits
// replaced and the gap between items left absent.
Optimizer pelorin_optimizer();

NestServices default_nest_services();

}  // namespace zeft::nesting
