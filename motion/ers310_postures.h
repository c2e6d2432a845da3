// Corrections of typical leg postures in motions converted to the ERS-310.
#pragma once

class MotionData;

// The three passes below, in order.
void AdjustErs310Postures(MotionData& motion);

// A walk in place (a_stand#stand) gets its front legs forward and rear legs back.
void AdjustWalkInPlace(MotionData& motion);
// A front leg raised high beside the head is moved outward.
void AdjustFrontLegClearance(MotionData& motion);
// Rear legs folded in one of four known seated postures are corrected, with a
// stand-up transition in front when the motion begins by stretching the front legs.
void AdjustRearLegPostures(MotionData& motion);
