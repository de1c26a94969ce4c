/*
 * Implements the envelope tests and the planar two-link solver. Box containment compares each axis
 * separately. The sphere tests compare one Euclidean distance against a radius or a radius sum,
 * and the box-sphere test first clamps the centre onto the box to find its nearest point. Every
 * function is a pure computation on its arguments, with no shared state.
 */
#include "safety/containment.hpp"

#include <cmath>

#include "numeric/rules.hpp"
#include "types/error.hpp"

namespace vexhold::safety {
namespace {

// Summed x, y, z in that order so the result matches the host's own distance bit for bit.
double distance(const Point3& a, const Point3& b) noexcept {
    double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Tolerance on both rims of the reach annulus, so a target at exactly full stretch that rounding
// lifts a hair past l1 + l2 still gets a solution.
constexpr double REACH_SLACK = 1e-9;

}  // namespace

bool aabb_contains(Point3 min_corner, Point3 max_corner, Point3 point) noexcept {
    for (int axis = 0; axis < 3; ++axis) {
        // Written as a negated conjunction, so a NaN coordinate on any side makes the test false
        // rather than true.
        if (!(min_corner[axis] <= point[axis] && point[axis] <= max_corner[axis])) return false;
    }
    return true;
}

bool sphere_contains(Point3 centre, double radius, Point3 point) noexcept {
    return distance(centre, point) <= radius;
}

bool sphere_intersects_sphere(Point3 c1, double r1, Point3 c2, double r2) noexcept {
    return distance(c1, c2) <= r1 + r2;
}

bool sphere_intersects_aabb(Point3 centre, double radius, Point3 min_corner, Point3 max_corner) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!(min_corner[axis] <= max_corner[axis])) {
            throw InternalFault("sphere_intersects_aabb: min_corner must not exceed max_corner on axis " +
                                   std::string(1, "xyz"[axis]) + " (NaN corners are refused)");
        }
    }
    Point3 closest;
    for (int axis = 0; axis < 3; ++axis) {
        double c = centre[axis];
        // Nearest box point on this axis; a centre inside the box clamps to itself, giving
        // distance 0, so any non-negative radius intersects.
        closest[axis] = c < min_corner[axis] ? min_corner[axis] : c > max_corner[axis] ? max_corner[axis] : c;
    }
    return distance(centre, closest) <= radius;
}

std::optional<std::pair<double, double>> two_link_ik(double l1, double l2, Point2 base, Point2 target,
                                                     bool elbow_up) {
    if (!(std::isfinite(l1) && l1 > 0.0 && std::isfinite(l2) && l2 > 0.0)) {
        throw InvalidArgument("link lengths must be positive and finite");
    }
    double dx = target[0] - base[0];
    double dy = target[1] - base[1];
    double s = dx * dx + dy * dy;
    double reach = std::sqrt(s);
    if (reach > l1 + l2 + REACH_SLACK || reach < std::fabs(l1 - l2) - REACH_SLACK) return std::nullopt;
    // Law of cosines: cos theta2 = (reach^2 - l1^2 - l2^2) / (2 l1 l2), and the clamp absorbs what
    // the slack let through. For example, l1 = l2 = 1 and reach = 2 give (4 - 2) / 2 = 1, so
    // theta2 = 0, a straight arm.
    double c2 = numeric::clamp((s - l1 * l1 - l2 * l2) / ((l1 + l1) * l2), -1.0, 1.0);
    double sin_squared = 1.0 - c2 * c2;
    // A NaN difference counts as 0, like a negative one.
    double s2 = std::sqrt(sin_squared > 0.0 ? sin_squared : 0.0);
    // The elbow-down solution is the mirror image, with the sine negated.
    if (!elbow_up) s2 = -s2;
    double theta2 = std::atan2(s2, c2);
    // Base angle: the direction to the target minus the angle the second link adds at the first
    // joint.
    double theta1 = std::atan2(dy, dx) - std::atan2(l2 * s2, l1 + l2 * c2);
    return std::pair{theta1, theta2};
}

}  // namespace vexhold::safety
