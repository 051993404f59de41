/*
 * Polls the pointer buttons and one key each frame to place markers, clear them or join them with
 * a line. No list of markers is kept: the tag search is the only record of them, so markers that
 * came from elsewhere count too.
 */
#include "aids/DrawLines.h"

#include <vector>

#include "runtime/Engine.h"
#include "runtime/Log.h"
#include "runtime/render/Camera.h"
#include "runtime/render/LineRenderer.h"

namespace quill {

void DrawLines::Update() {
  qr::Engine& e = engine();
  const qr::InputQueue& input = e.input();
  if (input.GetPointerButtonDown(0) && linePointPrefab) {
    if (qr::Camera* cam = qr::Camera::main(e)) {
      const qr::Vector2 screen = qr::Camera::FromWindow(input.pointerPosition(), e.screenHeight());
      const qr::Vector3 w = cam->ScreenToWorldPoint(qr::Vector3{screen.x, screen.y, 0});
      // The camera's depth is dropped, so markers lie at z 0.
      e.Instantiate(linePointPrefab, qr::Vector3{w.x, w.y, 0}, qr::Quaternion::Identity());
    }
  }
  if (input.GetPointerButtonDown(1))
    for (qr::GameObject* marker : e.FindGameObjectsWithTag("PointMarker")) e.Destroy(marker);
  if (input.GetKeyDown("E")) {
    std::vector<qr::GameObject*> markers = e.FindGameObjectsWithTag("PointMarker");
    if (markers.size() < 2) {
      qr::Log::Info("Need 2 or more points to draw a line.");
      return;
    }
    if (!lineGeneratorPrefab) return;
    qr::GameObject* line = e.Instantiate(lineGeneratorPrefab);
    if (!line) return;
    if (auto* lr = line->GetComponent<qr::LineRenderer>()) {
      // The line gets copies of the positions, so clearing the markers later does not change it.
      std::vector<qr::Vector3> points;
      for (qr::GameObject* m : markers) points.push_back(m->transform()->position());
      lr->SetPositions(std::move(points));
    }
    // Scheduled even when the object has no LineRenderer, so it does not linger.
    e.Destroy(line, 5);
  }
}

}  // namespace quill
