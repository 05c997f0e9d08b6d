// The double pendulum of double_pendulum.dyn: a pivot at the origin, the first arm turned
// by q1 about the z axis, and the second arm hinged at the end of the first, turned by
// q2 - q1 relative to it (q2 is measured from the vertical, like q1). The rods and bobs
// hang along each arm's negative y axis; their sizes follow the parameters.
module double_pendulum {
    body pivot {
        sphere hinge { radius 0.06 color { 0.3, 0.3, 0.3 } }
        body arm1 {
            orient { cos(q1), -sin(q1), 0, sin(q1), cos(q1), 0, 0, 0, 1 }
            // a cylinder's axis is its local z axis: turn it onto y
            cylinder rod1 { radius 0.025 length l1 point { 0, -l1/2, 0 } orient { 1, 0, 0, 0, 0, -1, 0, 1, 0 }
                            color { 0.7, 0.7, 0.7 } }
            sphere bob1 { radius 0.06 + 0.06*m1 point { 0, -l1, 0 } color { 0.1, 0.4, 0.8 } }
            body arm2 {
                point { 0, -l1, 0 }
                orient { cos(q2 - q1), -sin(q2 - q1), 0, sin(q2 - q1), cos(q2 - q1), 0, 0, 0, 1 }
                cylinder rod2 { radius 0.02 length l2 point { 0, -l2/2, 0 } orient { 1, 0, 0, 0, 0, -1, 0, 1, 0 }
                                color { 0.7, 0.7, 0.7 } }
                sphere bob2 { radius 0.06 + 0.06*m2 point { 0, -l2, 0 } color { 0.8, 0.1, 0.1 } }
            }
        }
    }
}
