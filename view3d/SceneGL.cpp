#include "SceneGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace scene {

namespace {

constexpr double FieldOfView = 45.0;
constexpr double NearPlane = 3.0;
constexpr double FarPlane = 7.0;

constexpr GLint CylinderSlices = 25;
constexpr GLint CylinderStacks = 1;
constexpr GLint DiskSlices = 30;
constexpr GLint DiskLoops = 3;

// A cylinder along the local +Z axis from radius r1 at z = 0 to r2 at z = h.
void Cylinder(GLUquadric *q, double r1, double r2, double h)
{
  gluCylinder(q, r1, r2, h, CylinderSlices, CylinderStacks);
}

// A disk from radius 0 to r in the local z = 0 plane.
void Disk(GLUquadric *q, double r)
{
  gluDisk(q, 0.0, r, DiskSlices, DiskLoops);
}

GLUquadric *NewFilledQuadric()
{
  GLUquadric *q = gluNewQuadric();
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricNormals(q, GLU_SMOOTH);
  return q;
}

void FrontSpecular(float level)
{
  const GLfloat specular[] = {level, level, level, 1.0f};
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
}

// One motor with its rotor: a stack of small cylinders rising 0.305 above the
// arm, topped by a translucent rotor disk of radius 0.8.
void DrawRotorUnit(GLUquadric *q)
{
  FrontSpecular(0.8f);
  glColor3f(0.1f, 0.4f, 0.0f);
  Cylinder(q, 0.02, 0.1, 0.1);
  glTranslatef(0.0f, 0.0f, 0.1f);
  Cylinder(q, 0.1, 0.1, 0.15);
  glTranslatef(0.0f, 0.0f, 0.15f);
  Cylinder(q, 0.1, 0.0, 0.04);
  glTranslatef(0.0f, 0.0f, 0.03f);
  Cylinder(q, 0.03, 0.03, 0.05);
  glTranslatef(0.0f, 0.0f, 0.025f);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
  glColor4f(0.3f, 0.3f, 0.3f, 0.3f);
  GLUquadric *disk = gluNewQuadric();  // default draw style and normals
  Disk(disk, 0.8);
  gluDeleteQuadric(disk);
}

} // namespace

double ProjectionAspect(int width, int height)
{
  return static_cast<double>(width) / static_cast<double>(height < 1 ? 1 : height);
}

int16_t AngleFromSlot(int slot)
{
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(slot) & 0xFFFFu));
}

void SetupProjection(int width, int height)
{
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(FieldOfView, ProjectionAspect(width, height), NearPlane, FarPlane);
  glMatrixMode(GL_MODELVIEW);
}

SceneLists InitGL(int width, int height)
{
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // Light 0 is placed while the model-view matrix is the identity, so it stays
  // fixed to the eye: left of and above the line of sight, before the model.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_LIGHTING);
  const GLfloat ambient[] = {0.5f, 0.5f, 0.5f, 1.0f};
  const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
  const GLfloat specular[] = {1.9f, 1.9f, 1.9f, 1.0f};
  const GLfloat position[] = {-1.5f, 1.0f, -4.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_LIGHT0);

  // The current colour is the material's ambient and diffuse colour.
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(FieldOfView, ProjectionAspect(width, height), NearPlane, FarPlane);
  glMatrixMode(GL_MODELVIEW);

  SceneLists lists = BuildDisplayLists();
  glFlush();
  return lists;
}

SceneLists BuildDisplayLists()
{
  SceneLists lists;
  const GLuint base = glGenLists(4);
  if (base == 0)
    return lists;
  lists.Hub = base;
  lists.Arms = base + 1;
  lists.FrontArm = base + 2;
  lists.Rotor = base + 3;

  GLUquadric *q = NewFilledQuadric();

  // Hub: a grey sphere; its three turns stay on the matrix, so the arms, the
  // front arm and the rotors are drawn in the frame they make.
  glNewList(lists.Hub, GL_COMPILE);
  FrontSpecular(0.5f);
  glMateriali(GL_FRONT, GL_SHININESS, 96);
  gluSphere(q, 0.3, 32, 32);
  glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
  glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
  glEndList();

  // Arms: the cross arm in the current colour with both end caps, then the blue
  // rear arm.
  glNewList(lists.Arms, GL_COMPILE);
  glPushMatrix();
  glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  glTranslatef(0.0f, 0.0f, -1.5f);
  Cylinder(q, 0.08, 0.08, 3.0);
  Disk(q, 0.08);
  glPushMatrix();
  glTranslatef(0.0f, 0.0f, 3.0f);
  Disk(q, 0.08);
  glPopMatrix();
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  glColor3f(0.1f, 0.1f, 0.6f);
  glTranslatef(-1.5f, 0.0f, -1.5f);
  Cylinder(q, 0.08, 0.08, 1.5);
  Disk(q, 0.08);
  glPopMatrix();
  glEndList();

  // Front arm, in the colour the caller sets (red).
  glNewList(lists.FrontArm, GL_COMPILE);
  glPushMatrix();
  glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
  Cylinder(q, 0.08, 0.08, 1.5);
  glTranslatef(0.0f, 0.0f, 1.5f);
  Disk(q, 0.08);
  glPopMatrix();
  glEndList();

  glNewList(lists.Rotor, GL_COMPILE);
  const GLfloat offsets[4][3] = {{1.4f, 0.0f, 0.0f}, {-1.4f, 0.0f, 0.0f}, {0.0f, 1.4f, 0.0f}, {0.0f, -1.4f, 0.0f}};
  for (const auto &offset : offsets) {
    glPushMatrix();
    glTranslatef(offset[0], offset[1], offset[2]);
    DrawRotorUnit(q);
    glPopMatrix();
  }
  glEndList();

  gluDeleteQuadric(q);
  return lists;
}

void DrawScene(const SceneLists &lists, double distance, float gier, float nick, float roll)
{
  // The picture is opaque: the view's framebuffer has an alpha plane, which is
  // cleared to 1 and then left alone, so the translucent rotor disks blend into
  // the colour only and the window behind never shows through.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

  // Yaw about the vertical axis, then roll about the turned longitudinal axis,
  // then nick about the lateral axis as turned by both; the model stands
  // `distance` in front of the eye.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(0.0, 0.0, -distance);
  glRotatef(gier, 0.0f, 1.0f, 0.0f);
  glRotatef(roll, 0.0f, 0.0f, 1.0f);
  glRotatef(nick, 1.0f, 0.0f, 0.0f);

  glColor3f(0.3f, 0.3f, 0.3f);
  glCallList(lists.Hub);
  glCallList(lists.Arms);
  glColor3f(0.9f, 0.0f, 0.0f);
  glCallList(lists.FrontArm);
  glCallList(lists.Rotor);
}

void DeleteDisplayLists(SceneLists &lists)
{
  if (lists.Hub != 0)
    glDeleteLists(lists.Hub, 4);
  lists = SceneLists{};
}

} // namespace scene
