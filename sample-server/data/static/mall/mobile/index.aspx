<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>社区商城</title>
<style>
  body { margin: 0; font-family: sans-serif; background: #f4f4f4; color: #333; }
  header { background: #e4393c; color: #fff; padding: 18px 16px 14px; }
  header h1 { margin: 0; font-size: 20px; }
  header p { margin: 6px 0 0; font-size: 13px; opacity: .9; }
  .grid { display: flex; flex-wrap: wrap; padding: 6px; }
  .item { width: calc(50% - 12px); margin: 6px; background: #fff; border-radius: 6px; overflow: hidden; }
  .pic { height: 70px; color: #fff; font-size: 26px; line-height: 70px; text-align: center; }
  .item b { display: block; font-size: 14px; padding: 6px 8px 0; }
  .item span { display: block; color: #e4393c; font-size: 14px; padding: 2px 8px 8px; }
  footer { text-align: center; font-size: 12px; color: #aaa; padding: 12px 0 20px; }
</style>
</head>
<body>
<header><h1>社区商城</h1><p id="hello">今日特价，送货到家</p></header>
<div class="grid">
  <div class="item"><div class="pic" style="background:#f08300">米</div><b>东北大米 5kg</b><span>¥39.9</span></div>
  <div class="item"><div class="pic" style="background:#12a88a">油</div><b>花生油 1.8L</b><span>¥32.8</span></div>
  <div class="item"><div class="pic" style="background:#1a9be6">奶</div><b>纯牛奶 250ml×12</b><span>¥45.0</span></div>
  <div class="item"><div class="pic" style="background:#8b5a2b">蛋</div><b>土鸡蛋 30 枚</b><span>¥36.0</span></div>
</div>
<footer>示例服务器的演示页面，内容均为虚构</footer>
<script>
  try { if (window.WebApp) { var n = WebApp.getUserName(); if (n) document.getElementById('hello').textContent = n + '，今日特价，送货到家'; } } catch (e) {}
</script>
</body>
</html>
