/*
 * Implements the math for scalars, vectors, quaternions, colours and 4x4 matrices. Angles come in
 * and go out in degrees and are halved and turned into radians where a quaternion is built.
 * Matrices are stored column by column and multiply column vectors, so in a product the right-hand
 * factor acts first, as with quaternions. Degenerate input, such as a zero-length direction or a
 * singular matrix, mostly gets a neutral result instead of a division by zero, and several
 * functions test for that result: a zero vector from Normalized means there was no direction. The
 * larger operations build on the small ones, as LookAt does on LookRotation, TRS and Inverse.
 */
#include "engine/core/Math.h"

#include <algorithm>

namespace Mathf
{
// An empty range gives 0 instead of dividing by zero. A reversed range works too: from 20 to 10,
// the value 15 gives 0.5.
float InverseLerp(float a, float b, float v)
{
    if (a == b)
        return 0.0f;
    return Clamp01((v - a) / (b - a));
}

// 2.5 becomes 2 and 3.5 becomes 4, unlike std::round, which takes halves away from zero.
float RoundToEven(float v)
{
    return std::nearbyint(v);  // the default rounding mode rounds halves to even
}

int RoundToEvenInt(float v)
{
    // Converting NaN or infinity to int is undefined, so both become 0.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::nearbyint(v));
}

// Lands exactly on the target once it is within reach, so repeated calls don't oscillate around
// it. A negative maxDelta moves away from the target.
float MoveTowards(float current, float target, float maxDelta)
{
    if (std::fabs(target - current) <= maxDelta)
        return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

// floor rather than a truncating remainder makes negative values wrap upward: -30 with length 360
// gives -30 + 360 = 330. The clamp catches rounding that slips just outside the range. The length
// must not be 0.
float Repeat(float t, float length)
{
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Shortest signed turn, at most 180 either way. From 350 to 10 the difference -340 wraps to 20;
// from 10 to 350 it is 340, which becomes -20.
float DeltaAngle(float current, float target)
{
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    return d;
}

// Takes the short way round and doesn't wrap the result: from 350 to 10 with t = 1 it returns 370.
float LerpAngle(float a, float b, float t)
{
    return a + DeltaAngle(a, b) * Clamp01(t);
}

// The tolerance grows with the larger operand, since float spacing does too; the fixed floor takes
// over near zero, where a relative tolerance would shrink to nothing.
bool Approximately(float a, float b)
{
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), EPSILON * 8.0f);
}

// Follows the target like a critically damped spring. The velocity is state that the caller must
// keep between calls and pass back unchanged; resetting it makes the motion jerk.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed)
{
    // Keeps the division below finite when the caller passes 0 or a negative time.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float original = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits speed by limiting the distance the spring sees; the working target is then moved to
    // match, and the real one stays in original for the overshoot test.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float result = target + (change + temp) * e;
    // True when the step reached or passed the real target from the side it started on. The result
    // then snaps to the target and the velocity becomes 0, so it doesn't swing back.
    if ((original - current > 0.0f) == (result > original)) {
        result = original;
        velocity = dt > 0.0f ? (result - original) / dt : 0.0f;
    }
    return result;
}
}  // namespace Mathf

// Compared with a squared length, so vectors less than about 0.00001 apart are equal.
static constexpr float VECTOR_EQUAL_SQR = 1e-10f;
static constexpr float NORMALIZE_MIN = 1e-5f;

// Equality within a tolerance is not transitive, so it doesn't suit hashing or sorted keys.
bool Vector2::operator==(Vector2 o) const
{
    return (*this - o).SqrMagnitude() < VECTOR_EQUAL_SQR;
}

Vector2 Vector2::Normalized() const
{
    const float len = Magnitude();
    return len > NORMALIZE_MIN ? *this / len : Vector2{};
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    t = Mathf::Clamp01(t);
    return a + (b - a) * t;
}

bool Vector3::operator==(Vector3 o) const
{
    return (*this - o).SqrMagnitude() < VECTOR_EQUAL_SQR;
}

// Vectors too short to have a reliable direction become exactly zero; AngleAxis and LookRotation
// test for that.
Vector3 Vector3::Normalized() const
{
    const float len = Magnitude();
    return len > NORMALIZE_MIN ? *this / len : Vector3{};
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

// With t outside 0 to 1 this extrapolates: 1.5 goes half the distance beyond b.
Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t)
{
    return a + (b - a) * t;
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistance)
{
    const Vector3 d = target - current;
    const float len = d.Magnitude();
    // The zero test matters when maxDistance is negative: the first test then fails even at the
    // target, and the division would be 0 by 0.
    if (len <= maxDistance || len == 0.0f)
        return target;
    return current + d / len * maxDistance;
}

// Dividing by the squared length means onNormal needn't be a unit vector: (3, 4, 0) onto (2, 0, 0)
// gives 6 / 4 = 1.5, times 2, so (3, 0, 0).
Vector3 Vector3::Project(Vector3 v, Vector3 onNormal)
{
    const float sqr = onNormal.SqrMagnitude();
    if (sqr < Mathf::EPSILON)
        return Zero();
    return onNormal * (Dot(v, onNormal) / sqr);
}

// With a near-zero normal the projection is zero, so v comes back unchanged.
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 normal)
{
    return v - Project(v, normal);
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength)
{
    const float sqr = v.SqrMagnitude();
    if (sqr > maxLength * maxLength)
        return v / std::sqrt(sqr) * maxLength;
    return v;
}

float Vector3::Angle(Vector3 from, Vector3 to)
{
    const float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denom < 1e-15f)
        return 0.0f;
    // Rounding can push the ratio slightly past 1 for parallel vectors, and acos would return NaN.
    const float dot = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(dot) * Mathf::RAD2DEG;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis)
{
    const float angle = Angle(from, to);
    // The cross product points along or against the axis depending on the turn's direction. A dot
    // of exactly 0, as for parallel vectors, counts as positive.
    const float sign = Dot(axis, Cross(from, to)) < 0.0f ? -1.0f : 1.0f;
    return angle * sign;
}

Vector3 Vector3::Min(Vector3 a, Vector3 b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 Vector3::Max(Vector3 a, Vector3 b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Not commutative: (a * b) turns a vector by b first, then by a.
Quaternion Quaternion::operator*(const Quaternion& o) const
{
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Gives the same result as q * v * inverse(q) with two cross products. This holds for unit
// quaternions; other lengths would distort the vector.
Vector3 Quaternion::operator*(Vector3 v) const
{
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

// q and -q are the same rotation, hence the absolute value. The test expects unit quaternions, as
// the dot product also grows with their lengths.
bool Quaternion::operator==(const Quaternion& o) const
{
    return std::fabs(Dot(*this, o)) > 1.0f - 1e-6f;
}

Quaternion Quaternion::Normalized() const
{
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-12f)
        return Identity();
    return {x / len, y / len, z / len, w / len};
}

// The conjugate divided by the squared length, so it is correct for quaternions that aren't
// normalized too.
Quaternion Quaternion::Inverse() const
{
    const float n = x * x + y * y + z * z + w * w;
    if (n < 1e-12f)
        return Identity();
    return {-x / n, -y / n, -z / n, w / n};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis)
{
    const Vector3 a = axis.Normalized();
    if (a.SqrMagnitude() == 0.0f)
        return Identity();
    // A quaternion holds half the angle: 90 degrees around y gives sin 45 and cos 45, so (0,
    // 0.707, 0, 0.707).
    const float half = degrees * Mathf::DEG2RAD * 0.5f;
    const float s = std::sin(half);
    return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

// A vector is turned around z first, then x, then y. EulerAngles relies on this order and must
// change along with it.
Quaternion Quaternion::Euler(float ex, float ey, float ez)
{
    // Ry * Rx * Rz multiplied out: animation poses build hundreds of these a frame.
    const float hx = ex * Mathf::DEG2RAD * 0.5f, hy = ey * Mathf::DEG2RAD * 0.5f, hz = ez * Mathf::DEG2RAD * 0.5f;
    const float sx = std::sin(hx), cx = std::cos(hx);
    const float sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
            cy * cx * cz + sy * sx * sz};
}

Vector3 Quaternion::EulerAngles() const
{
    // Inverse of Euler(): rotation matrix entries of q = Ry * Rx * Rz.
    const Quaternion q = Normalized();
    // For this order the entry equals minus the sine of the x angle, so x can be read from it
    // alone.
    const float m12 = 2.0f * (q.y * q.z - q.w * q.x);  // row 1, column 2
    float ex, ey, ez;
    const float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    ex = std::asin(sx);
    // Away from the poles the cosine of x is a common factor of both pairs below, and atan2
    // cancels it.
    if (std::fabs(sx) < 0.9999f) {
        const float m02 = 2.0f * (q.x * q.z + q.w * q.y);
        const float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
        const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Within about 0.8 degrees of looking straight up or down, y and z turn around nearly the
        // same axis and can't be told apart. The whole turn goes to y and z is set to 0; the
        // rotation is kept, the original angles may not be.
        const float m20 = 2.0f * (q.x * q.z - q.w * q.y);
        const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
        ey = std::atan2(-m20, m00);
        ez = 0.0f;
    }
    // Results lie in 0 to 360, so -30 reads back as 330.
    auto wrap = [](float rad) { return Mathf::Repeat(rad * Mathf::RAD2DEG, 360.0f); };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

// Builds the rotation that takes +z to forward and keeps +y as close to up as it can. Neither
// input needs unit length; up merely picks the side.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up)
{
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f)
        return Identity();
    Vector3 r = Vector3::Cross(up, f).Normalized();
    // The 0.9 test picks a helper axis that isn't itself close to forward, because that cross
    // product would vanish as well.
    if (r.SqrMagnitude() == 0.0f) {
        // Forward parallel to up: pick any right axis perpendicular to forward.
        r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::Right() : Vector3::Forward(), f).Normalized();
        // The second cross product, negated, leaves the part of the helper axis perpendicular to
        // forward. Looking straight up with up along y, the helper x gives z first and then x
        // again as the right axis.
        r = Vector3::Cross(r, f) * -1.0f;
        r = r.Normalized();
    }
    // Already unit length, since f and r are perpendicular unit vectors.
    const Vector3 u = Vector3::Cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    Quaternion q;
    // The trace plus 1 is four times w squared. When w is small, dividing by it would magnify
    // rounding, so the other branches start from the largest of x, y and z. Looking along -z with
    // up y, the diagonal is -1, 1, -1 and the trace -1; the y branch gets s = 4 and the result (0,
    // 1, 0, 0), a half turn around y.
    const float trace = m00 + m11 + m22;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

// The shortest rotation between two directions; lengths don't matter. A zero-length input leaves a
// dot of 0 and no cross product, and so ends as the identity.
Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to)
{
    const Vector3 a = from.Normalized(), b = to.Normalized();
    const float d = Vector3::Dot(a, b);
    if (d > 0.999999f)
        return Identity();
    // Opposite directions have no unique axis and their cross product vanishes, so a perpendicular
    // one is chosen: from x, or from y when the direction lies along x.
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        if (axis.SqrMagnitude() < 1e-6f)
            axis = Vector3::Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin(angle) and w is 1 + cos(angle); their ratio is the tangent
    // of half the angle, so normalizing gives the half-angle quaternion without trigonometric
    // calls.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    t = Mathf::Clamp01(t);
    float cosom = Dot(a, b);
    // Negating b keeps its rotation but moves it to the same side as a, so the blend takes the
    // short way.
    if (cosom < 0.0f) {
        cosom = -cosom;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float s0, s1;
    // For close rotations the sine below nears 0 and the division loses precision. Plain linear
    // weights are near enough there, and the final normalization restores unit length.
    if (cosom > 0.9995f) {
        s0 = 1.0f - t;
        s1 = t;
    } else {
        const float omega = std::acos(cosom);
        const float sinom = std::sin(omega);
        s0 = std::sin((1.0f - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    }
    return Quaternion{s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w}.Normalized();
}

// Cheaper than Slerp and follows the same arc, but its turning speed varies along the way.
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    t = Mathf::Clamp01(t);
    if (Dot(a, b) < 0.0f)
        b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
}

// The dot product is the cosine of half the angle, hence the factor 2; its absolute value keeps
// the result within 0 to 180. Differences below about 0.16 degrees read as 0, where acos is too
// coarse.
float Quaternion::Angle(const Quaternion& a, const Quaternion& b)
{
    const float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::RAD2DEG;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees)
{
    const float angle = Angle(from, to);
    // Avoids dividing by 0 and lands exactly on the target. Otherwise the step is a fraction of
    // the angle: 30 of 90 degrees is t = 1/3.
    if (angle == 0.0f)
        return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

bool Color::operator==(const Color& o) const
{
    // The tolerance is far below one byte step, about 0.0039, so neighbouring byte colours stay
    // different.
    auto near = [](float p, float q) { return std::fabs(p - q) < 1e-5f; };
    return near(r, o.r) && near(g, o.g) && near(b, o.b) && near(a, o.a);
}

Color Color::Lerp(const Color& p, const Color& q, float t)
{
    t = Mathf::Clamp01(t);
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Accepts # followed by 3, 4, 6 or 8 hex digits, in either case; the output is written only after
// all digits have passed.
bool Color::TryParseHex(std::string_view text, Color& out)
{
    if (text.empty() || text[0] != '#')
        return false;
    const std::string_view hex = text.substr(1);
    const size_t n = hex.size();
    if (n != 3 && n != 4 && n != 6 && n != 8)
        return false;
    int digits[8];
    for (size_t i = 0; i < n; ++i)
        if ((digits[i] = HexDigit(hex[i])) < 0)
            return false;
    // Opaque unless the text brings its own fourth channel.
    uint8_t ch[4] = {0, 0, 0, 255};
    const size_t per = n <= 4 ? 1 : 2;
    // A single digit stands for itself doubled, which is a multiplication by 17: #f80 gives 15 *
    // 17 = 255, 8 * 17 = 136 and 0.
    for (size_t i = 0; i < n / per; ++i)
        ch[i] = per == 1 ? uint8_t(digits[i] * 17) : uint8_t(digits[2 * i] * 16 + digits[2 * i + 1]);
    out = FromBytes(ch[0], ch[1], ch[2], ch[3]);
    return true;
}

const Color Color::White{1, 1, 1, 1};
const Color Color::Black{0, 0, 0, 1};
const Color Color::Red{1, 0, 0, 1};
const Color Color::Green{0, 1, 0, 1};
const Color Color::Blue{0, 0, 1, 1};
// Warmer than pure yellow, so it does not equal a colour parsed from #ffff00.
const Color Color::Yellow{1, 0.92f, 0.016f, 1};
const Color Color::Cyan{0, 1, 1, 1};
const Color Color::Magenta{1, 0, 1, 1};
const Color Color::Gray{0.5f, 0.5f, 0.5f, 1};
const Color Color::Clear{0, 0, 0, 0};

// Entry (row, column) lives at column * 4 + row. The product applies o first and then this matrix.
Matrix4 Matrix4::operator*(const Matrix4& o) const
{
    Matrix4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

Vector3 Matrix4::MultiplyPoint(Vector3 p) const
{
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // Affine matrices leave w at 1 and skip the division; a projection needs it. A point with w =
    // 0 has no finite image and is returned undivided.
    if (w != 0.0f && w != 1.0f)
        return {x / w, y / w, z / w};
    return {x, y, z};
}

// Leaves out the translation column, as suits directions and offsets. Scale still applies, so a
// unit vector may not stay one.
Vector3 Matrix4::MultiplyVector(Vector3 v) const
{
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// The general inverse through cofactors, already transposed into place, so it also handles
// projections and uneven scale.
Matrix4 Matrix4::Inverse() const
{
    const float* a = m;
    float inv[16];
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
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Expands the determinant with four cofactors that are already there.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4 r;
    // Near-singular matrices return a default-constructed one. The limit is absolute: a TRS with
    // uniform scale 1e-7 has a determinant of 1e-21 and already falls under it.
    if (std::fabs(det) < 1e-20f)
        return r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = inv[i] / det;
    return r;
}

// Scales first, then rotates, then translates. The first three columns are the rotated axes
// stretched by the scale, the fourth is the position.
Matrix4 Matrix4::TRS(Vector3 t, Quaternion q, Vector3 s)
{
    const Vector3 rx = q * Vector3{s.x, 0, 0};
    const Vector3 ry = q * Vector3{0, s.y, 0};
    const Vector3 rz = q * Vector3{0, 0, s.z};
    Matrix4 r;
    r.m[0] = rx.x;
    r.m[1] = rx.y;
    r.m[2] = rx.z;
    r.m[3] = 0;
    r.m[4] = ry.x;
    r.m[5] = ry.y;
    r.m[6] = ry.z;
    r.m[7] = 0;
    r.m[8] = rz.x;
    r.m[9] = rz.y;
    r.m[10] = rz.z;
    r.m[11] = 0;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

Matrix4 Matrix4::Perspective(float fovY, float aspect, float n, float f)
{
    // Left-handed view space (z forward) into OpenGL clip space.
    const float t = 1.0f / std::tan(fovY * Mathf::DEG2RAD * 0.5f);
    Matrix4 r;
    // The entries not set below must be 0, including the last one, because w comes from z alone.
    for (float& v : r.m)
        v = 0.0f;
    r.m[0] = t / aspect;
    r.m[5] = t;
    r.m[10] = (f + n) / (f - n);
    // Copies view depth into w, so the later division shrinks distant things. With n = 1 and f =
    // 3, m[10] is 2 and m[14] is -3: depth 1 gives -1 / 1 = -1, and depth 3 gives 3 / 3 = 1.
    r.m[11] = 1.0f;
    r.m[14] = -2.0f * f * n / (f - n);
    return r;
}

// Maps the box to -1 to 1 on each axis, with z forward: for n = 0 and f = 10, depth 5 becomes 5 *
// 0.2 - 1 = 0. Unlike Perspective it relies on the default values of the other entries.
Matrix4 Matrix4::Orthographic(float l, float rt, float b, float t, float n, float f)
{
    Matrix4 r;
    r.m[0] = 2.0f / (rt - l);
    r.m[5] = 2.0f / (t - b);
    r.m[10] = 2.0f / (f - n);
    r.m[12] = -(rt + l) / (rt - l);
    r.m[13] = -(t + b) / (t - b);
    r.m[14] = -(f + n) / (f - n);
    return r;
}

Matrix4 Matrix4::LookAt(Vector3 eye, Vector3 target, Vector3 up)
{
    // World-to-view for a left-handed camera looking along +z.
    const Quaternion q = Quaternion::LookRotation(target - eye, up);
    // The camera's own placement in the world, inverted. When eye and target coincide,
    // LookRotation gives the identity and the view faces +z.
    return TRS(eye, q, Vector3::One()).Inverse();
}
