#pragma once
// The boundary observer turns a stream of phase vectors into p_h1 in (0, 1): delay-embed every oscillator's
// recent phases, join the embeddings into one point cloud, take the spread of the distances from its centroid
// as a proxy for a persistent loop, and map that proxy through a logistic. The controller steers a coupling
// strength until p_h1 reaches the threshold.
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace vexhold::physics {

class TCBOObserver {
public:
    static constexpr std::size_t EMBED_DIM = 3;
    static constexpr std::size_t EMBED_DELAY = 1;
    static constexpr double LOGISTIC_CENTRE = 0.0;
    static constexpr double PERSISTENCE_FLOOR = 0.05;
    static constexpr std::size_t EXTRA_FRAMES = 12;

    TCBOObserver(std::size_t n = 16, double tau_h1 = 0.72, double beta = 8.0, std::size_t window_size = 50);

    void push(std::span<const double> theta);
    // Computations are due on every call, so the host's `force` changes nothing.
    double compute();
    double push_and_compute(std::span<const double> theta);
    void reset();

    double p_h1() const noexcept { return p_h1_; }
    bool is_conscious() const noexcept { return is_conscious_; }
    std::size_t frame_count() const noexcept { return frames_.size(); }
    std::size_t max_frames() const noexcept { return max_frames_; }

private:
    double spread_of_cloud(std::size_t first_frame, std::size_t width);

    std::deque<std::vector<double>> frames_;
    std::size_t n_;
    std::size_t window_size_;
    double tau_h1_;
    double beta_;
    std::size_t max_frames_;
    std::size_t frames_needed_;
    double p_h1_ = 0.0;
    bool is_conscious_ = false;
    // Scratch of the last computation, kept so that a computation does not allocate.
    std::vector<std::span<const double>> window_;
    std::vector<double> centroid_;
    std::vector<double> radii_;
};

class TCBOController {
public:
    static constexpr double INTEGRAL_MIN = -5.0;
    static constexpr double INTEGRAL_MAX = 5.0;

    TCBOController(double tau_h1 = 0.72, double kp = 0.8, double ki = 0.2, double kappa_max = 5.0);

    // One PI step towards the threshold; returns the new kappa. Fails, changing nothing, when kappa_max is
    // negative or NaN (the output clamp would have no valid range).
    double step(double p_h1, double current_kappa, double dt);
    bool is_gate_open(std::optional<double> p_h1) const noexcept;
    void reset() noexcept;

    double integral() const noexcept { return integral_; }

private:
    double tau_h1_;
    double kp_;
    double ki_;
    double kappa_max_;
    double integral_ = 0.0;
    // The p_h1 of the last step, which the gate reads when it is given none; 0.0 before any step.
    double last_p_h1_ = 0.0;
};

}  // namespace vexhold::physics
