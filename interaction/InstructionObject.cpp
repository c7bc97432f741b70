#include "interaction/InstructionObject.h"

void InstructionObject::OnTriggerEnter(Collider&) {}
