#pragma once
// How the navigation mesh is baked: the "navigation" block of assets/physics.json, read
// at each bake so that a changed file (or assets folder) takes effect on the next one.
// Every field is hashed into the cache key, so the layout is plain floats and ints.

struct NavBakeSettings
{
    float cellSize = 0.3f;        // metres across a voxel
    float cellHeight = 0.2f;      // metres up a voxel
    float agentHeight = 2.0f;     // metres
    float agentRadius = 0.5f;     // metres
    float agentMaxClimb = 0.4f;   // metres
    float agentMaxSlope = 45.0f;  // degrees, at most 89
    float regionMinSize = 8.0f;   // voxels across
    float regionMergeSize = 20.0f;
    float edgeMaxLength = 12.0f;        // metres
    float edgeMaxError = 1.3f;          // voxels
    float detailSampleDistance = 6.0f;  // cells
    float detailSampleMaxError = 1.0f;  // cell heights
    int walkableLayers = -1;            // layer mask of the colliders baked

    // The defaults with the file's values over them; a bad value is logged and skipped.
    static NavBakeSettings Read();
};
