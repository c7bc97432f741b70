#pragma once
// Which world's render system a component joined when enabled, so that it leaves the
// same one even while another world is current.

class RenderSystem;

class RenderMembership
{
public:
    template <class T>
    void Join(T* self);  // defined in RenderSystem.h
    template <class T>
    void Leave(T* self);

private:
    RenderSystem* system = nullptr;
};
