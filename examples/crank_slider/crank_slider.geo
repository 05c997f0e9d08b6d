// The crank-slider of crank_slider.dyn, its moving parts read from STL files. Each
// part's file is drawn in its body's frame: the crank turns with theta about the shaft,
// the rod sits on the crank pin turned by rodangle, the slider follows the wrist pin.
module crank_slider {
    body frame {
        point { -0.8, 0, 0 }
        // the slider's guide and the shaft's bearing
        block guide { xlength 1.6 ylength 0.04 zlength 0.3 point { 1.7, -0.145, 0 } color { 0.35, 0.35, 0.4 } }
        cylinder shaft { radius 0.05 length 0.3 color { 0.3, 0.3, 0.3 } }
        body crank {
            orient { cos(theta), -sin(theta), 0, sin(theta), cos(theta), 0, 0, 0, 1 }
            component arm { xof { file parts\crank.stl color { 0.85, 0.55, 0.1 } } }
        }
        body rod {
            point { pinx, piny, 0.06 }
            orient { cos(rodangle), -sin(rodangle), 0, sin(rodangle), cos(rodangle), 0, 0, 0, 1 }
            component link { xof { file parts\rod.stl color { 0.2, 0.5, 0.85 } } }
        }
        body slider {
            point { slider, 0, 0 }
            component block { xof { file parts\slider.stl color { 0.75, 0.15, 0.15 } } }
        }
    }
}
