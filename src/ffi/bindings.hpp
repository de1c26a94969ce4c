#pragma once
// Each subsystem's binding file declares its host-visible names into the module's definitions.
#include "module.hpp"

namespace vexhold::bindings {

void define_config(ffi::Definitions& definitions);
void define_scoring(ffi::Definitions& definitions);
void define_zk(ffi::Definitions& definitions);
void define_retrieval(ffi::Definitions& definitions);
void define_text_signals(ffi::Definitions& definitions);
void define_stats(ffi::Definitions& definitions);
void define_physics(ffi::Definitions& definitions);
void define_geometry(ffi::Definitions& definitions);
void define_safety(ffi::Definitions& definitions);
void define_text_checks(ffi::Definitions& definitions);

}  // namespace vexhold::bindings
