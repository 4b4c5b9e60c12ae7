// Vectors, quaternions and 4x4 matrices for the scene graph and the camera.
//
//   Vec3 p{1, 0, 2};  Quat q = Quat::Euler(30, 45, 0);  Vec3 r = q * p;
//   Mat4 m = Mat4::TRS(p, q, {2, 2, 2});  Vec3 w = m.MultiplyPoint(p);
//
// Axes follow the game's world: x right, y up, z forward (away from the viewer).
// Rotations by Euler angles apply z, then x, then y, in degrees.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

struct Vec2 {
    float x = 0, y = 0;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Two points count as equal when they are closer than about 1e-5.
    friend bool operator==(Vec2 a, Vec2 b) { return (a - b).SqrMagnitude() < 9.99999944e-11f; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(float s, Vec3 a) { return a * s; }
    friend Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    Vec3& operator+=(Vec3 b) { return *this = *this + b; }
    Vec3& operator-=(Vec3 b) { return *this = *this - b; }
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the operands sets the sign: x cross y gives z, (1,0,0) with (0,1,0) giving
    // (0,0,1), and swapping them gives (0,0,-1).
    static Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }
    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // A vector of length 1e-5 or less has no usable direction and becomes the zero vector, which
    // also avoids dividing by zero.
    Vec3 Normalized() const {
        float m = Magnitude();
        return m > 1e-5f ? *this / m : Vec3{};
    }
    // Two points count as equal when they are closer than about 1e-5.
    friend bool operator==(Vec3 a, Vec3 b) { return (a - b).SqrMagnitude() < 9.99999944e-11f; }

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static Quat Identity() { return {}; }
    // Stores the sine and cosine of half the angle, because rotating a vector applies the
    // quaternion twice, once on each side. 90 degrees about y gives about {0, 0.7071, 0, 0.7071}.
    // The axis may have another length than 1, since it is normalized here.
    static Quat AngleAxis(float degrees, Vec3 axis) {
        Vec3 n = axis.Normalized();
        float half = degrees * 0.5f * kDegToRad;
        float s = std::sin(half);
        return {n.x * s, n.y * s, n.z * s, std::cos(half)};
    }
    // Rotation about z, then x, then y.
    static Quat Euler(float xDeg, float yDeg, float zDeg) {
        // Products act from right to left, so the z rotation stands last to be applied first.
        // Reordering the factors changes the resulting orientation.
        return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
    }
    // Hamilton product: a * b rotates by b first and then by a, so swapping the operands generally
    // gives another rotation. The product of two unit quaternions is again a unit quaternion,
    // apart from rounding.
    friend Quat operator*(Quat a, Quat b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // Expands q * v * inverse(q) into two cross products and needs a unit quaternion. For 90
    // degrees about y and v = (0,0,1): u = (0, 0.7071, 0), t = (1.4142, 0, 0), t * w = (1,0,0) and
    // u cross t = (0,0,-1), which sum with v to (1,0,0). Forward turns to the right.
    friend Vec3 operator*(Quat q, Vec3 v) {
        Vec3 u{q.x, q.y, q.z};
        Vec3 t = Vec3::Cross(u, v) * 2.0f;
        return v + t * q.w + Vec3::Cross(u, t);
    }
    Quat Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only

    static constexpr float kDegToRad = 0.017453292519943295f;
};

// Column-major 4x4 matrix: m[column][row].
struct Mat4 {
    // Each inner brace is a column, not a row, so a translation sits in the last brace. The
    // default value is the identity.
    std::array<std::array<float, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    static Mat4 Identity() { return {}; }
    // The first three columns are the images of the scaled axes and the fourth is the translation,
    // so a point is scaled, then rotated, then moved. With t = (1,0,2), no rotation and scale 2,
    // the point (1,1,1) becomes (3,2,4).
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s) {
        Vec3 cx = r * Vec3{s.x, 0, 0}, cy = r * Vec3{0, s.y, 0}, cz = r * Vec3{0, 0, s.z};
        Mat4 out;
        out.m = {{{cx.x, cx.y, cx.z, 0}, {cy.x, cy.y, cy.z, 0}, {cz.x, cz.y, cz.z, 0}, {t.x, t.y, t.z, 1}}};
        return out;
    }
    // The product applies b first and then a, so a parent's matrix belongs on the left of its
    // child's.
    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 out;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                float sum = 0;
                // With the column index first, a.m[k][r] walks along row r of a while b.m[c][k]
                // walks down column c of b.
                for (int k = 0; k < 4; ++k) sum += a.m[k][r] * b.m[c][k];
                out.m[c][r] = sum;
            }
        return out;
    }
    // Treats p as having a fourth component of 1, so the translation column counts. The bottom row
    // is not read and nothing is divided by w, so this suits affine matrices such as those from
    // TRS, not perspective ones.
    Vec3 MultiplyPoint(Vec3 p) const {
        return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
                m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
                m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
    }
    // Leaves out the translation column, as fits directions and offsets. Scale still applies, so a
    // unit vector may come back with another length.
    Vec3 MultiplyVector(Vec3 v) const {
        return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
                m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
    }
    Mat4 Inverse() const;  // general inverse; the identity for a singular matrix
};

// Divides the adjugate, the transposed matrix of cofactors, by the determinant. It makes no
// assumption about the bottom row, so matrices that are not affine can be inverted too.
inline Mat4 Mat4::Inverse() const {
    // Cofactor expansion on the flattened column-major array.
    float a[16], inv[16];
    // Element m[c][r] lands at c * 4 + r; the x translation m[3][0], for example, becomes a[12].
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) a[c * 4 + r] = m[c][r];
    // inv[0], inv[4], inv[8] and inv[12] are the cofactors of a[0] to a[3]. The transposition is
    // already in these target indices, so the result is copied out below without swapping rows and
    // columns.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first column, reusing the four cofactors already computed for it.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The threshold is absolute, not relative to the size of the elements: a uniform scale of 1e-7
    // has a determinant of about 1e-21 and yields the identity, while 1e-6 is still inverted.
    if (std::fabs(det) < 1e-20f) return Identity();
    Mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out.m[c][r] = inv[c * 4 + r] / det;
    return out;
}
