#include "physics/observers/tcbo.hpp"

#include <algorithm>
#include <cmath>

#include "numeric/format.hpp"
#include "numeric/rules.hpp"
#include "physics/bounded.hpp"
#include "types/error.hpp"

namespace vexhold::physics {
// A window so large that the sizes derived from it would wrap saturates instead: the observer then simply
// never holds enough frames to compute.
TCBOObserver::TCBOObserver(std::size_t n, double tau_h1, double beta, std::size_t window_size)
    : n_(n), window_size_(window_size), tau_h1_(tau_h1), beta_(beta),
      max_frames_(saturating_add(window_size, EXTRA_FRAMES)),
      frames_needed_(saturating_add((EMBED_DIM - 1) * EMBED_DELAY, window_size)) {}

void TCBOObserver::push(std::span<const double> theta) {
    if (frames_.size() >= max_frames_) {
        // Reuse the oldest frame's storage for the newest.
        std::vector<double> frame = std::move(frames_.front());
        frames_.pop_front();
        frame.assign(theta.begin(), theta.end());
        frames_.push_back(std::move(frame));
    } else {
        frames_.emplace_back(theta.begin(), theta.end());
    }
}

// Population standard deviation of the distances of the joint delay-embedded points from their centroid.
// Oscillators beyond the longest frame of the window contribute the coordinate 0.0 to every point and to the
// centroid, hence nothing to any distance, so they are skipped: a huge `n` costs no memory or time.
double TCBOObserver::spread_of_cloud(std::size_t first, std::size_t width) {
    const std::size_t lag = (EMBED_DIM - 1) * EMBED_DELAY;
    const std::size_t points = window_size_;
    const std::size_t span = frames_needed_;
    const double count = static_cast<double>(points);
    // The window's frames as plain views; s_k[t] is 0.0 where frame t is shorter than k + 1. Views, not a
    // copied matrix: one long frame must not make the whole window as wide as itself.
    window_.clear();
    for (std::size_t t = 0; t < span; ++t) window_.emplace_back(frames_[first + t]);
    auto sample = [this](std::size_t k, std::size_t t) {
        const std::span<const double> frame = window_[t];
        return k < frame.size() ? frame[k] : 0.0;
    };
    // Coordinate (k, d) of point p is s_k[p + lag - d * delay], the newest sample first; each centroid
    // coordinate is summed in point order.
    centroid_.assign(width * EMBED_DIM, -0.0);
    for (std::size_t k = 0; k < width; ++k) {
        for (std::size_t d = 0; d < EMBED_DIM; ++d) {
            double total = -0.0;
            for (std::size_t p = 0; p < points; ++p) total += sample(k, p + lag - d * EMBED_DELAY);
            centroid_[k * EMBED_DIM + d] = total / count;
        }
    }
    // Two passes over the distances (their mean, then the squared deviations).
    radii_.resize(points);
    double distance_sum = -0.0;
    for (std::size_t p = 0; p < points; ++p) {
        double squares = -0.0;
        for (std::size_t k = 0; k < width; ++k) {
            const double* c = centroid_.data() + k * EMBED_DIM;
            for (std::size_t d = 0; d < EMBED_DIM; ++d) {
                const double diff = sample(k, p + lag - d * EMBED_DELAY) - c[d];
                squares += diff * diff;
            }
        }
        radii_[p] = std::sqrt(squares);
        distance_sum += radii_[p];
    }
    const double mean = distance_sum / count;
    double square_sum = -0.0;
    for (double r : radii_) square_sum += (r - mean) * (r - mean);
    return std::sqrt(square_sum / count);
}

double TCBOObserver::compute() {
    if (frames_.size() < frames_needed_ || n_ == 0 || window_size_ == 0) return p_h1_;

    const std::size_t first = frames_.size() - frames_needed_;
    std::size_t longest = 0;
    for (std::size_t t = first; t < frames_.size(); ++t) longest = std::max(longest, frames_[t].size());
    const double sigma = spread_of_cloud(first, std::min(n_, longest));

    // The proxy is written as a weighted pair of the same spread; it is 0 for a flat or NaN cloud.
    const double proxy = sigma > 1e-12 ? 0.85 * sigma + (-0.15) * sigma : 0.0;
    const double persistence = proxy > PERSISTENCE_FLOOR ? proxy : 0.0;
    const double z = numeric::clamp(-(beta_ * (persistence - LOGISTIC_CENTRE)), -500.0, 500.0);
    p_h1_ = 1.0 / (std::exp(z) + 1.0);
    is_conscious_ = p_h1_ > tau_h1_;
    return p_h1_;
}

double TCBOObserver::push_and_compute(std::span<const double> theta) {
    push(theta);
    return compute();
}

void TCBOObserver::reset() {
    frames_.clear();
    p_h1_ = 0.0;
    is_conscious_ = false;
}

TCBOController::TCBOController(double tau_h1, double kp, double ki, double kappa_max)
    : tau_h1_(tau_h1), kp_(kp), ki_(ki), kappa_max_(kappa_max) {}

double TCBOController::step(double p_h1, double current_kappa, double dt) {
    // Checked before anything changes: an invalid bound is a limit the caller must respect, so it is a fault
    // (PanicException at the host), and the controller is left exactly as it was.
    if (!(kappa_max_ >= 0.0)) {
        throw InternalFault("kappa_max must be a number >= 0 to clamp kappa into [0, kappa_max], got " +
                               numeric::format_float(kappa_max_));
    }
    // One-sided error: a p_h1 above the threshold contributes nothing (a NaN difference counts as 0).
    const double e = numeric::max(tau_h1_ - p_h1, 0.0);
    integral_ = numeric::clamp(integral_ + dt * e, INTEGRAL_MIN, INTEGRAL_MAX);
    const double kappa = numeric::clamp(current_kappa + (e * kp_ + integral_ * ki_), 0.0, kappa_max_);
    last_p_h1_ = p_h1;
    return kappa;
}

bool TCBOController::is_gate_open(std::optional<double> p_h1) const noexcept {
    return p_h1.value_or(last_p_h1_) > tau_h1_;
}

void TCBOController::reset() noexcept {
    integral_ = 0.0;
    last_p_h1_ = 0.0;
}

}  // namespace vexhold::physics
