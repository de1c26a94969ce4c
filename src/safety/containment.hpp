#pragma once
// Containment tests for a safety envelope and the planar two-link inverse kinematics that checks whether an arm
// can reach a target. Every comparison is inclusive and fails on NaN, so a NaN input never reports containment.
#include <array>
#include <optional>
#include <utility>

namespace vexhold::safety {

using Point3 = std::array<double, 3>;
using Point2 = std::array<double, 2>;

bool aabb_contains(Point3 min_corner, Point3 max_corner, Point3 point) noexcept;
bool sphere_contains(Point3 centre, double radius, Point3 point) noexcept;
bool sphere_intersects_sphere(Point3 c1, double r1, Point3 c2, double r2) noexcept;
// The box must satisfy min_corner <= max_corner on every axis with no NaN; otherwise the call is a fault.
bool sphere_intersects_aabb(Point3 centre, double radius, Point3 min_corner, Point3 max_corner);

// Joint angles (theta1, theta2) that bring the end of the chain to `target`, or nothing when the target lies
// outside the reachable annulus |l1 - l2| <= reach <= l1 + l2 (with 1e-9 of slack on both rims).
std::optional<std::pair<double, double>> two_link_ik(double l1, double l2, Point2 base, Point2 target,
                                                     bool elbow_up);

}  // namespace vexhold::safety
