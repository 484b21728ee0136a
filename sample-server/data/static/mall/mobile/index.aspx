<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><title>社区商城</title></head>
<body style="font-family: sans-serif; margin: 16px;">
<h2>社区商城</h2>
<p>示例服务器的商城首页。</p>
</body>
</html>
