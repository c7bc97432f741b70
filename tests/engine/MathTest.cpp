/*
 * Pins down the numeric rules of the maths and random helpers: rounding, tolerances, the order of
 * rotations and the limits of random ranges. Vectors are compared with their own ==, which allows
 * a small difference, so rounding does not fail a test. Where the exact form of a rotation
 * matters, its components are compared one by one.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

TEST(Math, RoundsHalvesToEven)
{
    // A value exactly between two integers goes to the even one, so 1.5 and 2.5 both give 2;
    // 2.4999 is below the half and simply rounds down.
    const std::pair<float, int> cases[] = {{0.5f, 0},     {1.5f, 2},   {2.5f, 2},    {-0.5f, 0}, {-1.5f, -2},
                                           {125.4f, 125}, {59.5f, 60}, {2.4999f, 2}, {3.5f, 4}};
    for (auto [value, expected] : cases)
        EXPECT_EQ(Mathf::RoundToEvenInt(value), expected) << value;
    // Converting NaN to int is undefined in C++, so the function has to catch it and give 0.
    EXPECT_EQ(Mathf::RoundToEvenInt(NAN), 0);
}

TEST(Math, VectorEqualityAndNormalisationThresholds)
{
    // A gap of 0.000005 counts as equal, one of 0.0001 does not.
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000005f));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.0001f));
    EXPECT_EQ(Vector3(0, 0, 1e-5f).Normalized(), Vector3::Zero()) << "1e-5 or less becomes zero";
    EXPECT_EQ(Vector3(0, 0, 2e-5f).Normalized(), Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).Normalized().Magnitude(), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 2.0f), 10.0f) << "clamped";
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, -1.0f), 0.0f);
}

TEST(Math, QuaternionsRotateAsExpected)
{
    const Quaternion yaw = Quaternion::Euler(0, 90, 0);
    EXPECT_EQ(yaw * Vector3::Forward(), Vector3::Right());
    EXPECT_EQ(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down());
    // The last two directions are along or almost along the vertical, where a vertical up axis
    // gives little or no sideways direction to build on.
    const Vector3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {0, -1, 0.001f}};
    for (const Vector3& d : dirs) {
        const Quaternion q = Quaternion::LookRotation(d);
        EXPECT_EQ(q * Vector3::Forward(), d.Normalized()) << d.x << "," << d.y << "," << d.z;
    }
    const Vector3 euler{30, 45, 60};
    // Different angles can describe one rotation, so the round trip compares rotations, not
    // angles.
    EXPECT_EQ(Quaternion::Euler(Quaternion::Euler(euler).EulerAngles()), Quaternion::Euler(euler));
    const Quaternion half = Quaternion::Slerp(Quaternion::Identity(), yaw, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(half, Quaternion::Euler(0, 45, 0)), 0.0f, 0.05f);
    EXPECT_NEAR(Vector3::Angle(Vector3::Forward(), Vector3::Right()), 90.0f, 1e-4f);
}

// Euler angles turn about z, then x, then y (each about the fixed axes), whatever the signs and sizes.
TEST(Math, EulerIsYawOfPitchOfRoll)
{
    const Vector3 cases[] = {{0, 0, 0},     {30, 0, 0},       {0, -45, 0},      {0, 0, 170},          {30, 45, 60},
                             {-84, -12, 0}, {200, -350, 720}, {89.9f, 90, -90}, {-0.5f, 1e-3f, 0.25f}};
    for (const Vector3& e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
        const Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::Up()) *
                                    Quaternion::AngleAxis(e.x, Vector3::Right()) *
                                    Quaternion::AngleAxis(e.z, Vector3::Forward());
        const Quaternion q = Quaternion::Euler(e.x, e.y, e.z);
        // q and -q are the same rotation, yet the components must match here, so the sign has to
        // agree as well.
        EXPECT_NEAR(q.x, composed.x, 1e-6f);
        EXPECT_NEAR(q.y, composed.y, 1e-6f);
        EXPECT_NEAR(q.z, composed.z, 1e-6f);
        EXPECT_NEAR(q.w, composed.w, 1e-6f);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    }
}

TEST(Math, MatrixInverseUndoesPlacement)
{
    const Matrix4 m = Matrix4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 2, 2});
    const Vector3 p{4, -5, 6};
    EXPECT_EQ(m.Inverse().MultiplyPoint(m.MultiplyPoint(p)), p);
}

TEST(RandomNumbers, RangesAndSeeding)
{
    Random::Seed(42);
    const float first = Random::Value();
    Random::Seed(42);
    EXPECT_EQ(Random::Value(), first) << "same seed, same sequence";
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        const int n = Random::Range(3, 7);
        ASSERT_GE(n, 3);
        ASSERT_LT(n, 7) << "max is exclusive";
        sawMin = sawMin || n == 3;
        const float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        ASSERT_LE(Random::InsideUnitSphere().SqrMagnitude(), 1.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
}
