#pragma once
// Bullet's heap blocks, kept for reuse. Bullet allocates and frees small blocks inside a
// step whenever contact pairs and compound children come and go (each character body is a
// compound); with freed blocks kept in lists by size, a level whose busiest moment has
// passed steps without reaching the C allocator. Blocks above the largest size go to it as
// before. Installed before main, ahead of any Bullet object; Install is for a caller that
// must be sure.

namespace BulletMemory
{
void Install();
// Blocks handed out by the lists and not yet given back; 0 before Install.
long long LiveBlocks();
}  // namespace BulletMemory
