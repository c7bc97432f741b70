#pragma once
// The benchmark load on top of the viewer scene: boxes of the scene's three materials
// in a grid, and humanoid figures walking circles.

#include "engine/core/World.h"
#include "engine/render/HumanoidFigure.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

inline void AddCrowd(World& world, int boxes, int figures)
{
    Material* materials[3] = {Materials::Find("ViewerBrick"), Materials::Find("ViewerConcrete"),
                              Materials::Find("ViewerMetal")};
    GameObject& root = world.CreateObject("Crowd");
    for (int i = 0; i < boxes; ++i) {
        GameObject& o = world.CreateObject("Box", &root);
        // 20 across, rows going away from the camera.
        o.SetPosition({-19.0f + 2.0f * static_cast<float>(i % 20), 0.5f, 10.0f + 2.0f * static_cast<float>(i / 20)});
        o.SetRotation(Quaternion::Euler(0.0f, static_cast<float>(i * 37 % 90), 0.0f));
        o.AddComponent<MeshRenderer>().material = materials[i % 3];
    }
    for (int i = 0; i < figures; ++i) {
        GameObject& o = world.CreateObject("Figure", &root);
        o.SetActive(false);
        o.AddComponent<HumanoidFigure>();
        CircleWalker& walker = o.AddComponent<CircleWalker>();
        walker.center = {-8.0f + 4.0f * static_cast<float>(i % 5), 0.0f, 4.0f + 4.0f * static_cast<float>(i / 5)};
        walker.radius = 1.5f;
        walker.angle = static_cast<float>(i * 36);
        o.SetActive(true);
    }
}
