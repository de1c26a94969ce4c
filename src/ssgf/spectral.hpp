#pragma once
// Eigenpairs of the symmetric normalised Laplacian of a weight matrix, by the cyclic Jacobi method with a
// first-sweeps threshold. Eigenvalues come out ascending and eigenvector signs stay stable from one
// decomposition to the next, so the Fiedler vector of consecutive geometries can be compared entry by entry.
#include <cstddef>
#include <new>
#include <span>
#include <vector>

namespace vexhold::ssgf {

// Storage that starts on a cache line, so that the Jacobi kernel's vectors of eight doubles never straddle two.
template <class T>
struct LineAllocator {
    using value_type = T;
    static constexpr std::align_val_t ALIGNMENT{64};

    LineAllocator() = default;
    template <class U>
    LineAllocator(const LineAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), ALIGNMENT)); }
    void deallocate(T* p, std::size_t count) noexcept { ::operator delete(p, count * sizeof(T), ALIGNMENT); }
    friend bool operator==(const LineAllocator&, const LineAllocator&) noexcept { return true; }
};

class SpectralBridge {
public:
    // Fails for an n whose n x n scratch cannot be addressed in memory.
    explicit SpectralBridge(std::size_t n);

    // `w`, `eigenvectors`: n x n row-major; column t of `eigenvectors` belongs to `eigenvalues[t]`.
    void compute_eigenpairs(std::span<const double> w, std::span<double> eigenvalues, std::span<double> eigenvectors);

    // A plane rotation of the Jacobi method in the plane (p, q), with the diagonal entries it leaves.
    struct Rotation {
        std::size_t q;
        double s;
        double tau;
        double new_pp;
        double new_qq;
    };

private:
    using LineVector = std::vector<double, LineAllocator<double>>;

    void load_laplacian(std::span<const double> w);
    void diagonalise();
    void sort_eigenpairs(std::span<double> eigenvalues);
    void fix_signs();

    std::size_t n_;
    bool has_previous_ = false;
    // n rounded up to whole cache lines: the kernel works on whole lines, and the padding stays zero.
    std::size_t padded_;
    // Row stride of the Jacobi store: whole lines, an odd number of them, so that a column of A spreads over
    // all cache sets.
    std::size_t stride_;
    std::vector<double> dinv_;
    // The Jacobi matrix A stored transposed, `padded_` rows `stride_` apart: row x holds column x of A.
    LineVector work_;
    // The accumulated rotations V stored transposed, rows `padded_` apart: row t is column t of V, so a
    // rotation updates two contiguous rows and a sorted eigenvector is one row.
    LineVector basis_;
    std::vector<double> sorted_basis_;
    std::vector<double> previous_basis_;
    std::vector<double> diagonal_;
    std::vector<std::size_t> order_;
    // The rotations with one p, kept until they are applied to V together.
    std::vector<Rotation> block_rotations_;
};

// lambda_1 (the Fiedler value) of an ascending spectrum; 0 with fewer than two eigenvalues.
double fiedler_value(std::span<const double> eigenvalues) noexcept;
// lambda_1 / lambda_2 with at least three eigenvalues and lambda_2 not below 1e-12; else 0.
double spectral_gap(std::span<const double> eigenvalues) noexcept;
// Whether each eigenvalue is at most the next one plus 1e-10 (a NaN fails).
bool eigenvalues_ordered(std::span<const double> eigenvalues) noexcept;

}  // namespace vexhold::ssgf
