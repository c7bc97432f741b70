#pragma once
// Registers the render components for scene data: MeshRenderer, SkinnedMeshRenderer, TrailRenderer, Camera,
// Light, RenderEnvironment, ReflectionProbe, ParticleSystem, HumanoidFigure, CircleWalker.

void RegisterRenderTypes();
