/*
 * Provides small value types and scalar helpers, with short arithmetic written inline and longer
 * operations only declared here. Plain operators return new values, while the compound ones change
 * the left side and return it for chaining. Defaults are usable as they are: vectors start at
 * zero, quaternions and matrices at no change, and colours at opaque black. The types build on
 * each other, with quaternions and matrices acting on Vector3, and Matrix4::TRS taking a position,
 * a rotation and a scale.
 */
#pragma once
// Vectors, quaternions, colours and scalar helpers shared by the engine and the game.
// Conventions: left-handed, y up, z forward; angles in degrees unless a name says radians.

#include <cmath>
#include <cstdint>
#include <string_view>

namespace Mathf
{
inline constexpr float PI = 3.14159265358979f;
// Multiply by this before calling the standard sine or cosine, which take radians: 90 * DEG2RAD is
// about 1.5708.
inline constexpr float DEG2RAD = PI / 180.0f;
inline constexpr float RAD2DEG = 180.0f / PI;
// The smallest positive float, so it works as a "not exactly zero" bound and not as a tolerance:
// 1.0f + EPSILON is still 1.0f.
inline constexpr float EPSILON = 1.401298e-45f;

// Expects lo <= hi. A NaN fails both comparisons and comes back unchanged, so clamping doesn't
// remove it.
constexpr float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
// Keep all three arguments of one type: mixing int and float, as in Clamp(1, 0.0f, 1.0f), is
// ambiguous between the two overloads and won't compile.
constexpr int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float Clamp01(float v)
{
    return Clamp(v, 0.0f, 1.0f);
}
// Linear interpolation with t clamped to 0..1.
constexpr float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}
// A t outside 0..1 extrapolates: from 10 to 20 with t = 1.5 this gives 25, where Lerp stops at 20.
constexpr float LerpUnclamped(float a, float b, float t)
{
    return a + (b - a) * t;
}
float InverseLerp(float a, float b, float v);
// Nearest integer, halves going to the even neighbour (2.5 -> 2, 3.5 -> 4).
float RoundToEven(float v);
int RoundToEvenInt(float v);
float MoveTowards(float current, float target, float maxDelta);
float Repeat(float t, float length);
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
bool Approximately(float a, float b);
// Critically damped spring towards target; velocity is carried between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed = INFINITY);
// False for NaN as well as for both infinities.
inline bool IsFinite(float v)
{
    return std::isfinite(v);
}
}  // namespace Mathf

struct Vector2
{
    float x = 0.0f, y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor isn't checked; zero yields infinities or NaN, so rule it out first.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // Approximate equality: squared difference below 1e-10.
    bool operator==(Vector2 o) const;
    // Defined through ==, so it has the same tolerance: vectors that differ by a tiny amount are
    // not unequal.
    bool operator!=(Vector2 o) const { return !(*this == o); }

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing lengths; compare with the squared limit. For (3,
    // 4) this is 25, to be held against 5 * 5 and not 5.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    Vector2 Normalized() const;

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    // A function and not a constant, because a constexpr member of type Vector2 can't be defined
    // while Vector2 is still incomplete.
    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
};
// Lets the scalar stand on the left; the member operator only covers v * s.
constexpr Vector2 operator*(float s, Vector2 v)
{
    return v * s;
}

struct Vector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // The divisor is a copy, so v /= v.x is well defined: (2, 4, 6) becomes (1, 2, 3), even though
    // x is overwritten first.
    Vector3& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Approximate equality: squared difference below 1e-10.
    bool operator==(Vector3 o) const;
    bool operator!=(Vector3 o) const { return !(*this == o); }
    // Any index other than 0 or 1 selects z, so keep i within 0..2. The reference lets callers
    // write a component chosen at run time.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    // Unit vector, or zero when the length is 1e-5 or less.
    Vector3 Normalized() const;
    // Takes over the result of Normalized(), including its rule for very short vectors, so the
    // length afterwards isn't necessarily 1.
    void Normalize() { *this = Normalized(); }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    // For unit vectors this is the cosine of the angle between them: 1 when aligned, 0 when
    // perpendicular, -1 when opposite.
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Perpendicular to both inputs, and zero when they are parallel. Order matters, since swapping
    // the arguments flips the sign: Cross(Right(), Up()) is (0, 0, 1), which is Forward(), while
    // Cross(Up(), Right()) is Back().
    static constexpr Vector3 Cross(Vector3 a, Vector3 b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Multiplies component by component; there is no Vector3 * Vector3 operator, so this can't be
    // confused with Dot or Cross.
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 normal);
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    // Unsigned angle in degrees between two directions.
    static float Angle(Vector3 from, Vector3 to);
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
};
constexpr Vector3 operator*(float s, Vector3 v)
{
    return v * s;
}

struct Quaternion
{
    // With w = 1 the default is the identity rotation; four zeros would not be a rotation at all.
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    Quaternion operator*(const Quaternion& o) const;
    Vector3 operator*(Vector3 v) const;
    // Same rotation (q and -q are equal) within a small tolerance.
    bool operator==(const Quaternion& o) const;
    bool operator!=(const Quaternion& o) const { return !(*this == o); }

    Quaternion Normalized() const;
    Quaternion Inverse() const;
    // Euler angles in degrees, each in 0..360, for the z-x-y application order of Euler().
    Vector3 EulerAngles() const;

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
    // Rotation by z degrees about z, then x about x, then y about y.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation whose forward (z) is `forward` and whose up is as close to `up` as possible.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
    // For unit quaternions, q and -q give -1 although they are the same rotation, so use the
    // absolute value when judging how close two rotations are.
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Angle(const Quaternion& a, const Quaternion& b);
};

struct Color
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // Scales alpha too: opaque white times 0.5 is also half transparent. Follow with WithAlpha()
    // to darken a colour and keep its opacity.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    // Adds alpha as well and doesn't clamp, so the sum of two opaque colours has alpha 2.
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    bool operator==(const Color& o) const;
    bool operator!=(const Color& o) const { return !(*this == o); }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    static Color Lerp(const Color& a, const Color& b, float t);
    // "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa"; false (and `out` untouched) otherwise.
    static bool TryParseHex(std::string_view text, Color& out);
    // 8-bit channels, for texts and pictures.
    static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        // Dividing by 255 and not 256 makes the ends exact: 0 maps to 0 and 255 to 1, with 128 at
        // about 0.502.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    // Only declared here, since Color is still incomplete; they need a definition in one source
    // file.
    static const Color White, Black, Red, Green, Blue, Yellow, Cyan, Magenta, Gray, Clear;
};

// Column-major 4x4 matrix for placements and cameras.
struct Matrix4
{
    // Row r of column c sits at m[c * 4 + r], so row 1 of column 2 is m[9]. The ones at 0, 5, 10
    // and 15 form the diagonal.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Matrix4 operator*(const Matrix4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    Matrix4 Inverse() const;

    // The empty braces apply the member's default values, so this is the identity and not a matrix
    // of zeros.
    static Matrix4 Identity() { return {}; }
    static Matrix4 TRS(Vector3 t, Quaternion r, Vector3 s);
    static Matrix4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    static Matrix4 Orthographic(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4 LookAt(Vector3 eye, Vector3 target, Vector3 up);
};
