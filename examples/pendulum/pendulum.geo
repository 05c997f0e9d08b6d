// The pendulum of pendulum.dyn: a pivot at the origin and an arm that turns with phi
// about the z axis. The arm's frame is rotated, so the rod and the bob hang along its
// negative y axis; their sizes follow the parameter l.
module pendulum {
    body pivot {
        sphere hinge { radius 0.05 color { 0.3, 0.3, 0.3 } }
        body arm {
            orient { cos(phi), -sin(phi), 0, sin(phi), cos(phi), 0, 0, 0, 1 }
            showAxis 0.2
            // a cylinder's axis is its local z axis: turn it onto y
            cylinder rod { radius 0.02 length l point { 0, -l/2, 0 } orient { 1, 0, 0, 0, 0, -1, 0, 1, 0 } }
            sphere bob { radius 0.1 point { 0, -l, 0 } color { 0.8, 0.1, 0.1 } }
        }
    }
}
