#pragma once
// Parameters for an audio entrainment layer, read from the geometry engine's current state: beat and pulse
// frequencies from single phases, a spatial angle, the brainwave band of the beat, and the engine's
// coherence, spectral, controller and observer readings.
#include <string_view>

#include "ssgf/engine.hpp"

namespace vexhold::ssgf {

struct AudioMapping {
    double r_global;
    double entrainment_intensity;
    double beat_hz;
    double pulse_hz;
    double spatial_angle_deg;
    std::string_view brainwave_band;
    double fiedler_stability;
    double spectral_gap;
    double geometry_density;
    bool l16_gate_open;
    bool l16_refusal;
    double tcbo_p_h1;
    bool tcbo_gate_open;
    double pgbo_u_norm;
    double pgbo_h_frob;
    bool theurgic_mode;
    double healing_acceleration;
};

AudioMapping audio_mapping(const SSGFEngine& engine);

}  // namespace vexhold::ssgf
