/*
 * Checks the allocator that Bullet is given: its blocks are zeroed and aligned, and all of them
 * come back. Install routes Bullet's aligned allocations through it, and LiveBlocks counts those
 * not yet freed. Each test notes the count first and compares with it at the end, so blocks held
 * elsewhere do not disturb the result.
 */
#include <cstdint>
#include <memory>

#include <LinearMath/btAlignedAllocator.h>

#include "PhysicsFixtures.h"
#include "engine/physics/BulletMemory.h"

namespace
{
TEST(BulletMemory, BlocksOfEverySizeComeZeroedAlignedAndFreedOnesAreReused)
{
    // Must come before the first allocation, since a block has to be freed by the allocator that
    // made it.
    BulletMemory::Install();
    const long long before = BulletMemory::LiveBlocks();
    for (const int size : {1, 31, 32, 33, 4000, 65536, 65537, 1 << 20}) {
        SCOPED_TRACE(size);
        auto* p = static_cast<unsigned char*>(btAlignedAlloc(size, 16));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        bool zero = true;
        for (int i = 0; i < size; ++i)
            zero = zero && p[i] == 0;
        EXPECT_TRUE(zero);
        // Dirties both ends, so that a reused block shows whether it was cleared. For size 1 they
        // are the same byte.
        p[0] = 0xAB;
        p[size - 1] = 0xCD;
        btAlignedFree(p);
        // The same size again takes the block just freed, cleared.
        auto* again = static_cast<unsigned char*>(btAlignedAlloc(size, 16));
        if (size <= 4000) {
            EXPECT_EQ(again, p);
        }
        EXPECT_EQ(again[0], 0);
        EXPECT_EQ(again[size - 1], 0);
        btAlignedFree(again);
    }
    EXPECT_EQ(BulletMemory::LiveBlocks(), before);
}

// Compound bodies meeting and parting over and over: Bullet makes and drops its pair data
// each time, and all of it comes back when the world goes.
TEST(BulletMemory, AWorldGivesBackEveryBlockItTook)
{
    BulletMemory::Install();
    const long long before = BulletMemory::LiveBlocks();
    {
        // The inner scope destroys the world before the final count.
        HeadlessWorld world(1.0f / 50.0f);
        RegisterPhysicsTypes();
        AddBox(world, "Floor", {0, -0.5f, 0}, {40, 1, 40});
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 2; ++i) {
            GameObject& o = PlaceObject(world, "Walker", {float(i) * 1.0f, 0.5f, 0});
            bodies.push_back(&AddConfigured<Rigidbody>(o, [](Rigidbody& r) { r.freezeRotation = true; }));
            AddConfigured<CapsuleCollider>(o, [](CapsuleCollider& c) {
                c.center = {0, 0.9f, 0};
                c.radius = 0.35f;
            });
        }
        for (int step = 0; step < 400; ++step) {
            // The direction flips every 25 steps: 3 m/s for half a second is 1.5 m each way.
            const float x = (step / 25) % 2 ? 3.0f : -3.0f;
            bodies[0]->SetVelocity({x, bodies[0]->Velocity().y, 0});
            bodies[1]->SetVelocity({-x, bodies[1]->Velocity().y, 0});
            world.Step(1);
        }
        // Shows that the world did take blocks; otherwise the equality below would prove nothing.
        EXPECT_GT(BulletMemory::LiveBlocks(), before);
    }
    EXPECT_EQ(BulletMemory::LiveBlocks(), before);
}
}  // namespace
